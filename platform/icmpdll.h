#pragma once

// "ICMP.DLL": the echo functions IcmpCreateFile, IcmpSendEcho and
// IcmpCloseHandle, named in namespace icmpdll (the calls and types) and, for
// what the Windows headers make macros (INVALID_HANDLE_VALUE, the IP_*
// statuses), unqualified. On Windows the library itself, loaded by name; on
// Linux a stand-in over ping sockets.

#ifdef _WIN32
#include "platform/windows/icmpdll.h"
#else
#include "platform/unix/icmpdll.h"
#endif
