/*
 * Gives an address as its offset from its module's load base, or 0 if none is found.
 */
#include "platform/moduleaddress.h"

#include <dlfcn.h>

quintptr ModuleRelativeAddress(const void *address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return 0;
    return reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase);
}
