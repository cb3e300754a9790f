#include "startup.h"

#include "WinsockIntf.h"
#include "icmp.h"
#include "ip_misc.h"

std::vector<UnitStep> ProgramUnits()
{
    return {
        {"WinsockIntf", &WinsockIntfInitialization, &WinsockIntfFinalization},
        {"ip_misc", &StartupSockets, &CleanupSockets},
        {"icmp", &ProbeIcmpAccess, &FreeIcmpDll},
    };
}
