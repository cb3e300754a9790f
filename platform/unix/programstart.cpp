#include "platform/programstart.h"

#include "platform/unix/rawicmphelper.h"

namespace platform {

void StartPlatform()
{
    // Before anything else, above all before Qt loads its plugins.
    rawicmp::DropRaisedPrivileges();
    // Not waited for: it sets itself up while Qt does, and the start-up
    // probe reads its word.
    rawicmp::StartHelper();
}

} // namespace platform
