#!/usr/bin/env bash
# Runs the Windows setup program silently in a new Wine prefix and checks the
# installed files, the Start-menu shortcut and the uninstall entry; then runs
# the uninstaller silently and checks that none of it is left. Once into the
# default folder, once into a folder given with /D= that already holds a file
# of the user's, which must stay. The settings folder every user's program
# reads (ProgramData\Tavrel) is made by the installer, writable by the
# administrators only, and left by the uninstaller while it holds a file.
# Usage: installer.sh <tavrel-VERSION-setup.exe> <new Wine prefix folder>
set -uo pipefail
source "$(dirname "$0")/../package/lib.sh"
[[ $# -eq 2 ]] || { echo "usage: $0 <setup.exe> <new Wine prefix>" >&2; exit 2; }
setup=$(realpath -m "$1")
prefix=$(realpath -m "$2")
wine=${WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
[[ -x $wine ]] || skip "no Wine at $wine (package wine64)"
[[ -f $setup ]] || { echo "no setup program at $setup" >&2; exit 1; }
if [[ -e $prefix && -n $(ls -A "$prefix") ]]; then
  echo "$prefix is not empty; give a new prefix" >&2; exit 1
fi

export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries on the Linux desktop.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# Every Wine process of the prefix, an uninstaller's copy of itself included,
# has ended (generous deadline: a loaded machine is slow).
wine_idle() { timeout 300 "$wineserver" -w || fail "Wine processes still running after 300 s"; }
trap '"$wineserver" -k 2>/dev/null' EXIT

"$wine" wineboot -i >/dev/null 2>&1 || { echo "wineboot failed in $prefix" >&2; exit 1; }
wine_idle

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrel'
# One value of the uninstall key, as reg prints it ("0x1" for a DWORD).
reg_value() {
  "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 \{1,\}REG_[A-Z_]\{1,\} \{1,\}//p"
}
unix_path() { local p=${1#C:\\}; echo "$prefix/drive_c/${p//\\//}"; }
settings_dir=$prefix/drive_c/ProgramData/Tavrel

# The settings folder's rights in SDDL: owned by the administrators, a
# protected DACL (nothing inherited from ProgramData), full access for the
# administrators and the system, reading for everyone, nothing else.
check_settings_rights() {
  local folder=$1 sddl=$2 ace type rights trustee seen=""
  [[ $sddl == O:BAD:P* ]] || { fail "$folder: settings folder rights '$sddl': not owned by BA with a protected DACL"; return; }
  while IFS= read -r ace; do
    IFS=';' read -r type _ rights _ _ trustee <<<"$ace"
    [[ $type == A ]] || fail "$folder: settings folder entry ($ace) is not an allowing one"
    case $trustee in
      BA | SY) [[ $rights == FA ]] || fail "$folder: $trustee may not do everything in the settings folder ($ace)" ;;
      WD) [[ $rights == 0x1200a9 || $rights == FR ]] || fail "$folder: everyone may more than read the settings folder ($ace)" ;;
      *) fail "$folder: settings folder entry for $trustee ($ace)" ;;
    esac
    seen+=" $trustee"
  done < <(grep -o '([^)]*)' <<<"$sddl" | tr -d '()')
  [[ $(tr ' ' '\n' <<<"$seen" | sort | xargs) == "BA SY WD" ]] ||
    fail "$folder: settings folder entries for$seen, not BA, SY and WD once each"
}

shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tavrel.lnk"
version=$(basename "$setup" | sed -n 's/^tavrel-\(.*\)-setup\.exe$/\1/p')
installed=(tavrel.exe uninstall.exe qt.conf Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
           platforms/qwindows.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)

# Folder | a file of the user's already there | give the folder with /D=
# (without a space: Wine quotes such an argument, and NSIS takes /D= only
# unquoted) | a settings folder with a file, made before by someone else
cases=(
  'C:\Program Files\Tavrel||no|no'
  'C:\Werkzeuge\Tavrel|Notizen.txt|yes|yes'
)
for case in "${cases[@]}"; do
  IFS='|' read -r folder own with_d settings_before <<<"$case"
  dir=$(unix_path "$folder")
  args=(/S)
  [[ $with_d == yes ]] && args+=("/D=$folder")
  if [[ -n $own ]]; then mkdir -p "$dir" && echo "meine Notizen" >"$dir/$own"; fi
  if [[ $settings_before == yes ]]; then
    mkdir -p "$settings_dir" && printf '[General]\r\nStunServers=\r\n' >"$settings_dir/tavrel.conf"
  fi

  # Wine's traces of the calls that set the settings folder's rights.
  trace=$(mktemp)
  WINEDEBUG=-all,trace+security,fixme+advapi "$wine" "$setup" "${args[@]}" >/dev/null 2>"$trace" ||
    fail "$folder: setup exited with $?"
  wine_idle
  for f in "${installed[@]}"; do
    [[ -f $dir/$f ]] || fail "$folder: $f not installed"
  done
  [[ -f $shortcut ]] || fail "$folder: no Start-menu shortcut"
  [[ -f $shortcut ]] && ! grep -aq "${folder//\\/\\\\}\\\\tavrel.exe" "$shortcut" &&
    fail "$folder: the shortcut does not point to $folder\\tavrel.exe"

  expect=(
    "DisplayName|Tavrel"
    "Publisher|Tavrel developers"
    "DisplayIcon|$folder\\tavrel.exe,0"
    "UninstallString|\"$folder\\uninstall.exe\""
    "QuietUninstallString|\"$folder\\uninstall.exe\" /S"
    "InstallLocation|$folder"
    "NoModify|0x1"
    "NoRepair|0x1"
  )
  [[ -n $version ]] && expect+=("DisplayVersion|$version")
  for e in "${expect[@]}"; do
    name=${e%%|*} want=${e#*|}
    got=$(reg_value "$name")
    [[ $got == "$want" ]] || fail "$folder: $key\\$name is '$got', not '$want'"
  done
  size=$(reg_value EstimatedSize)
  (( ${size:-0} > 0 )) || fail "$folder: EstimatedSize is '$size'"

  # Wine keeps no access rights of its own (a folder's rights are shown
  # from its Unix mode, icacls is a dummy, TreeResetNamedSecurityInfoW a
  # stub), but its traces show what the installer asked for: the rights
  # (administrators and the system may do anything, others only read, not
  # inherited from ProgramData, the owner the administrators) set on the
  # folder and everything in it.
  [[ -d $settings_dir ]] || fail "$folder: no settings folder ProgramData\\Tavrel"
  if [[ $settings_before == yes ]]; then
    [[ -f $settings_dir/tavrel.conf ]] || fail "$folder: the settings file in ProgramData\\Tavrel went"
  else
    [[ -z $(ls -A "$settings_dir") ]] || fail "$folder: ProgramData\\Tavrel is not empty: $(ls -A "$settings_dir")"
  fi
  sddl=$(sed -n 's/.*ConvertStringSecurityDescriptorToSecurityDescriptorW L"\([^"]*\)".*/\1/p' "$trace" | head -1)
  check_settings_rights "$folder" "$sddl"
  grep -q 'TreeResetNamedSecurityInfoW (L"C:\\\\ProgramData\\\\Tavrel", 1, -2147483643, 0*[1-9A-F][0-9A-F]*, 0*, 0*[1-9A-F][0-9A-F]*, 0*, 0,' "$trace" ||
    fail "$folder: no reset of ProgramData\\Tavrel's owner and rights (file object, owner, protected DACL, explicit entries dropped): $(grep -a TreeReset "$trace")"
  rm -f "$trace"

  "$wine" "$folder\\uninstall.exe" /S >/dev/null 2>&1 || fail "$folder: uninstaller exited with $?"
  # The uninstaller returns at once and goes on from a copy of itself.
  wine_idle
  if [[ -n $own ]]; then
    left=$(cd "$dir" 2>/dev/null && find . -mindepth 1 ! -name "$own" -printf '%P ')
    [[ -z $left ]] || fail "$folder: left after uninstalling: $left"
    [[ -f $dir/$own ]] || fail "$folder: the uninstaller removed the user's $own"
    rm -rf "$dir"
  else
    [[ ! -e $dir ]] || fail "$folder: left after uninstalling: $(cd "$dir" && find . -mindepth 1 -printf '%P ')"
  fi
  if [[ $settings_before == yes ]]; then
    [[ -f $settings_dir/tavrel.conf ]] || fail "$folder: the uninstaller removed ProgramData\\Tavrel\\tavrel.conf"
    rm -rf "$settings_dir"
  else
    [[ ! -e $settings_dir ]] || fail "$folder: empty ProgramData\\Tavrel left after uninstalling"
  fi
  [[ ! -e $shortcut ]] || fail "$folder: Start-menu shortcut left after uninstalling"
  "$wine" reg query "$key" >/dev/null 2>&1 && fail "$folder: uninstall key left after uninstalling"
done

finish
