// The program with a socket library that will not start. The message
// displays print instead of showing a box, so that a test can read what the
// user would have seen; the units say when they start.
#include "app/startup.h"
#include "platform/winsock.h"
#include "tests/support/printingmessages.h"

#include <cstdio>

namespace {

std::vector<UnitStep> Units;

} // namespace

int main(int argc, char **argv)
{
    PrintingMessages messages;
    winsock::SetStartupFailureForTesting(WSASYSNOTREADY);
    // Every unit after the failing one would announce itself.
    for (UnitStep unit : ProgramUnits()) {
        if (unit.name != "WinsockIntf")
            unit.initialization = [] { std::puts("a later unit started"); };
        Units.push_back(unit);
    }
    return RunProgram(argc, argv, Units);
}
