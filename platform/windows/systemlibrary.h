#pragma once

#include <windows.h>

namespace platform {

// Loads one of Windows' own DLLs from the system folder only: never from
// the program's folder, the current one or PATH, where whoever may write
// there would have their code run in this process.
HMODULE LoadSystemLibrary(const wchar_t *name);

} // namespace platform
