; Tavrel's installer for 64-bit Windows. Built by scripts/build-windows,
; which passes what comes from the build:
;   VERSION     the program's version (CMake's project version, e.g. 1.4)
;   VERSION4    the same in four parts (1.4.0.0)
;   FILES       a generated include with the macros TAVREL_INSTALL_FILES and
;               TAVREL_REMOVE_FILES and the define TAVREL_SIZE_KB
;   ICON        the program's icon
;   OUTFILE     the setup program to write
; Silent: setup.exe /S [/D=C:\folder]; uninstall.exe /S.

!ifndef VERSION | VERSION4 | FILES | ICON | OUTFILE
  !error "VERSION, VERSION4, FILES, ICON and OUTFILE must be defined (-D)"
!endif

Unicode true
; A 64-bit installer: $PROGRAMFILES and HKLM are the 64-bit ones, with no
; redirection to be undone.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "${FILES}"

!define PRODUCT "Tavrel"
!define PUBLISHER "Tavrel developers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The folder of the settings file every user's Tavrel reads
; (%PROGRAMDATA%\Tavrel\tavrel.conf; $APPDATA is ProgramData in the
; all-users context). Standard users may make folders in ProgramData: left
; to them, any user could set the service host or the STUN servers for all.
; Owned by the administrators, who alone may write in it; read by all.
!define SETTINGS_DIR "$APPDATA\${PRODUCT}"
!define SETTINGS_SDDL "O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;WD)"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A second installation goes where the first one is.
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true
ManifestSupportedOS all
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 The Tavrel developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used where the system's is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString ShortcutComment ${LANG_ENGLISH} "Show how this computer is connected to the Internet"
LangString ShortcutComment ${LANG_GERMAN} "Zeigt, wie dieser Computer mit dem Internet verbunden ist"
LangString SettingsFolderFailed ${LANG_ENGLISH} "The rights of ${SETTINGS_DIR} could not be set. Remove the folder and run setup again."
LangString SettingsFolderFailed ${LANG_GERMAN} "Die Rechte von ${SETTINGS_DIR} ließen sich nicht setzen. Bitte den Ordner entfernen und das Setup erneut ausführen."

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

; Makes the settings folder with its rights from the start, then sets its
; owner and rights and those of everything in it afresh: a folder that was
; there before, made by anyone, keeps nothing of theirs. Aborts the
; installation where that cannot be done.
Function ProtectSettingsFolder
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${SETTINGS_SDDL}", i 1, *p .r1, p 0) i .r0'
  ${If} $0 = 0
    StrCpy $5 "no security descriptor"
    Goto failed
  ${EndIf}
  ; SECURITY_ATTRIBUTES, laid out for 64 bits: length, the descriptor, not inherited.
  System::Call '*(i 24, i 0, p r1, i 0, i 0) p .r2'
  System::Call 'kernel32::CreateDirectoryW(w "${SETTINGS_DIR}", p r2) i .r0 ?e'
  Pop $5
  System::Free $2
  ${If} $0 = 0
  ${AndIf} $5 <> 183 ; ERROR_ALREADY_EXISTS
    System::Call 'kernel32::LocalFree(p r1)'
    Goto failed
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r3, *i .r6) i .r0'
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r6, *p .r4, *i .r7) i .r0'
  ; SE_FILE_OBJECT; owner, DACL, not inheriting from ProgramData; explicit
  ; entries below removed; no progress calls.
  System::Call 'advapi32::TreeResetNamedSecurityInfoW(w "${SETTINGS_DIR}", i 1, i 0x80000005, p r3, p 0, p r4, p 0, i 0, p 0, i 1, p 0) i .r5'
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $5 = 0
    Return
  ${EndIf}
failed:
  MessageBox MB_ICONSTOP|MB_OK "$(SettingsFolderFailed) ($5)" /SD IDOK
  Abort
FunctionEnd

Section
  Call ProtectSettingsFolder
  !insertmacro TAVREL_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tavrel.exe" "" \
    "$INSTDIR\tavrel.exe" 0 SW_SHOWNORMAL "" "$(ShortcutComment)"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\tavrel.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" ${TAVREL_SIZE_KB}
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, file by file: the folder may have
; been chosen by the user and hold other things, which stay. The settings
; folder goes only when empty: a settings file is the administrator's.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro TAVREL_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "${SETTINGS_DIR}"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
