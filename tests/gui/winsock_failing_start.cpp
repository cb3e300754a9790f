// The program with a socket library that will not start. The message
// displays print instead of showing a box, so that a test can read what the
// user would have seen; the units say when they start.
#include "messages.h"
#include "startup.h"
#include "winsock.h"

#include <cstdio>

namespace {

class PrintingMessages final : public MessageDisplays
{
    void Print(const char *kind, const QString &text)
    {
        std::printf("%s: %s\n", kind, text.toUtf8().constData());
        std::fflush(stdout);
    }

public:
    void ShowMessage(const QString &text) override { Print("message", text); }
    void ShowErrorMessage(const QString &text) override { Print("error", text); }
    void ShowException(const QString &text) override { Print("exception", text); }
    void ShowFatal(const QString &text) override { Print("fatal", text); }
};

std::vector<UnitStep> Units;

} // namespace

int main(int argc, char **argv)
{
    PrintingMessages messages;
    SetMessageDisplays(&messages);
    winsock::SetStartupFailureForTesting(winsock::WSASYSNOTREADY);
    // Every unit after the failing one would announce itself.
    for (UnitStep unit : ProgramUnits()) {
        if (unit.name != "WinsockIntf")
            unit.initialization = [] { std::puts("a later unit started"); };
        Units.push_back(unit);
    }
    return RunProgram(argc, argv, Units);
}
