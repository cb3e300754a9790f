#include "platform/programstart.h"

#include <windows.h>

namespace platform {

void StartPlatform()
{
    // DLLs loaded from here on, by us, Qt or a library's own imports, come
    // from the system folder or the program's, never from the current
    // folder or PATH.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
}

} // namespace platform
