#pragma once

// What the platform needs done first thing in main(), before Qt starts.

namespace platform {

// Linux: gives up privileges the program file should not have had and
// starts the raw-ICMP helper (not waited for). Windows: DLLs loaded at run
// time come only from the system folder or the program's; the raw socket
// is the window's own where the user may open one.
void StartPlatform();

} // namespace platform
