/*
 * Supplies the table that UnitsStarted walks: initialization from the top down, finalization from
 * the bottom up.
 */
#include "app/startup.h"

#include "lookup/WinsockIntf.h"
#include "ping/icmp.h"
#include "ping/ip_misc.h"

std::vector<UnitStep> ProgramUnits()
{
    return {
        {"WinsockIntf", &WinsockIntfInitialization, &WinsockIntfFinalization},
        {"ip_misc", &StartupSockets, &CleanupSockets},
        {"icmp", &ProbeIcmpAccess, &FreeIcmpDll},
    };
}
