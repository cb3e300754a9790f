// The program with one more unit whose start-up step fails, after the units
// before it have started. The message displays print instead of showing a
// box, so that a test can read what the user would have seen.
#include "app/startup.h"
#include "platform/Exception.h"
#include "tests/support/printingmessages.h"

#include <cstdio>

namespace {

void StartFirst() { std::puts("start: first"); }
void EndFirst() { std::puts("end: first"); }
void StartFailing() { throw Exception(QStringLiteral("Winsock Initialization Error.")); }
void EndFailing() { std::puts("end: failing"); }
void StartNever() { std::puts("start: never"); }

} // namespace

int main(int argc, char **argv)
{
    PrintingMessages messages;
    std::vector<UnitStep> units = ProgramUnits();
    units.insert(units.begin(), {"first", &StartFirst, &EndFirst});
    units.push_back({"failing", &StartFailing, &EndFailing});
    units.push_back({"never", &StartNever, nullptr});
    return RunProgram(argc, argv, units);
}
