#include "app/startup.h"

#include "lookup/WinsockIntf.h"
#include "ping/icmp.h"
#include "ping/ip_misc.h"

std::vector<UnitStep> ProgramUnits()
{
    return {
        {"WinsockIntf", &WinsockIntfInitialization, &WinsockIntfFinalization},
        {"ip_misc", &StartupSockets, &CleanupSockets},
        // Nothing to undo: "ICMP.DLL" stays loaded as long as the process.
        {"icmp", &ProbeIcmpAccess, nullptr},
    };
}
