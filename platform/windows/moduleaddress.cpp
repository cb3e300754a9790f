#include "platform/moduleaddress.h"

#include <windows.h>

quintptr ModuleRelativeAddress(const void *address)
{
    // The handle of a module is its base address. The module's reference
    // count is left as it is: nothing is kept.
    HMODULE module = nullptr;
    if (address == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module) ||
        module == nullptr)
        return 0;
    return reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(module);
}
