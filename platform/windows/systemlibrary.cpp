#include "platform/windows/systemlibrary.h"

namespace platform {

HMODULE LoadSystemLibrary(const wchar_t *name)
{
    // A missing library is an answer, not a box for the user.
    const UINT previous = ::SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    HMODULE library = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetErrorMode(previous);
    return library;
}

} // namespace platform
