#include "icmphelper/capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

namespace icmphelper {

bool DropEveryCapability()
{
    // Needs CAP_SETPCAP, which a file capability of cap_net_raw does not
    // give; without it the bounding set stays, and no_new_privs or the empty
    // permitted set keep it from mattering to this process.
    for (int cap = 0; ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
        (void)::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    (void)::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

} // namespace icmphelper
