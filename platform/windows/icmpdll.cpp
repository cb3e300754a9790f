#include "platform/icmpdll.h"

#include "platform/windows/systemlibrary.h"

namespace icmpdll {

namespace {

using TCreateFile = HANDLE(WINAPI *)();
using TCloseHandle = BOOL(WINAPI *)(HANDLE);
using TSendEcho = DWORD(WINAPI *)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);

struct TEchoFunctions {
    TCreateFile CreateFile = nullptr;
    TCloseHandle CloseHandle = nullptr;
    TSendEcho SendEcho = nullptr;
};

// Found once; the library stays loaded for the process, as the handles it
// gave out live in it.
const TEchoFunctions &Functions()
{
    static const TEchoFunctions functions = [] {
        TEchoFunctions found;
        // From the system folder only: the program's folder is searched
        // first otherwise, and a copy unpacked where others may write would
        // run their ICMP.DLL.
        HMODULE library = platform::LoadSystemLibrary(L"ICMP.DLL");
        if (library == nullptr)
            return found;
        const auto entry = [library](const char *name) { return ::GetProcAddress(library, name); };
        found.CreateFile = reinterpret_cast<TCreateFile>(reinterpret_cast<void *>(entry("IcmpCreateFile")));
        found.CloseHandle = reinterpret_cast<TCloseHandle>(reinterpret_cast<void *>(entry("IcmpCloseHandle")));
        found.SendEcho = reinterpret_cast<TSendEcho>(reinterpret_cast<void *>(entry("IcmpSendEcho")));
        if (found.CreateFile == nullptr || found.CloseHandle == nullptr || found.SendEcho == nullptr) {
            ::FreeLibrary(library);
            return TEchoFunctions{};
        }
        return found;
    }();
    return functions;
}

} // namespace

bool IcmpLibraryAvailable() { return Functions().SendEcho != nullptr; }

HANDLE IcmpCreateFile()
{
    if (!IcmpLibraryAvailable()) {
        ::SetLastError(ERROR_INVALID_FUNCTION);
        return INVALID_HANDLE_VALUE;
    }
    return Functions().CreateFile();
}

BOOL IcmpCloseHandle(HANDLE icmpHandle)
{
    if (!IcmpLibraryAvailable()) {
        ::SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return Functions().CloseHandle(icmpHandle);
}

DWORD IcmpSendEcho(HANDLE icmpHandle, IPAddr destination, const void *requestData, WORD requestSize,
                   const IP_OPTION_INFORMATION *requestOptions, void *replyBuffer, DWORD replySize,
                   DWORD timeout)
{
    if (!IcmpLibraryAvailable()) {
        ::SetLastError(ERROR_INVALID_FUNCTION);
        return 0;
    }
    // The library reads the request and the options and never writes them;
    // its prototype just predates const.
    IP_OPTION_INFORMATION options = requestOptions != nullptr ? *requestOptions : IP_OPTION_INFORMATION{};
    return Functions().SendEcho(icmpHandle, destination, const_cast<void *>(requestData), requestSize,
                                requestOptions != nullptr ? &options : nullptr, replyBuffer, replySize, timeout);
}

} // namespace icmpdll
