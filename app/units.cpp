#include "startup.h"

#include "icmp.h"
#include "ip_misc.h"

std::vector<UnitStep> ProgramUnits()
{
    return {
        {"ip_misc", &StartupSockets, &CleanupSockets},
        {"icmp", &ProbeIcmpAccess, &FreeIcmpDll},
    };
}
