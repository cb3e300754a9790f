#pragma once

// Windows' side of icmpdll.h: "ICMP.DLL" loaded by name at run time, as
// Windows has shipped it since Windows 95; its types from the SDK.

#include <winsock2.h>
#include <windows.h>
#include <ipexport.h>

namespace icmpdll {

using ::BOOL;
using ::DWORD;
using ::HANDLE;
using ::ICMP_ECHO_REPLY;
using ::IP_OPTION_INFORMATION;
using ::IPAddr;
using ::WORD;

// Loads "ICMP.DLL" with its three entry points, once for the process (no
// box about a missing file); true when they are all there.
bool IcmpLibraryAvailable();

// The library's functions; before IcmpLibraryAvailable() returned true they
// fail (INVALID_HANDLE_VALUE, 0) with ERROR_INVALID_FUNCTION.
HANDLE IcmpCreateFile();
BOOL IcmpCloseHandle(HANDLE icmpHandle);
DWORD IcmpSendEcho(HANDLE icmpHandle, IPAddr destination, const void *requestData, WORD requestSize,
                   const IP_OPTION_INFORMATION *requestOptions, void *replyBuffer, DWORD replySize,
                   DWORD timeout);

using ::GetLastError;

} // namespace icmpdll
