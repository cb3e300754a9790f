#include "app/startup.h"

#include "app/Application.h"
#include "app/messages.h"
#include "app/programicon.h"
#include "app/programlook.h"
#include "app/Unit1.h"
#include "app/Unit2.h"

#include <memory>

UnitsStarted::UnitsStarted(std::vector<UnitStep> units) : FUnits(std::move(units)) {}

UnitsStarted::~UnitsStarted()
{
    while (FStarted > 0) {
        const UnitStep &unit = FUnits[--FStarted];
        if (unit.finalization != nullptr)
            unit.finalization();
    }
}

void UnitsStarted::Start()
{
    for (; FStarted < FUnits.size(); ++FStarted) {
        if (FUnits[FStarted].initialization != nullptr)
            FUnits[FStarted].initialization();
    }
}

int RunProgram(int argc, char **argv, const std::vector<UnitStep> &units)
{
    TApplication application(argc, argv);
    ApplyProgramLook();
    SetProgramIcon();

    // Declared first, so that the units' exit steps run after the windows
    // are gone.
    UnitsStarted started(units);
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    try {
        started.Start();
        form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        form2 = std::make_unique<TForm2>(form1.get());
        Form2 = form2.get();
    } catch (const std::exception &e) {
        Form1 = nullptr;
        Form2 = nullptr;
        form2.reset();
        form1.reset();
        Messages().ShowFatal(FatalStartupText(e));
        return 1;
    }

    // Closing the main window ends the program, also while a handler waits
    // in a loop of its own (a fetch): exit() ends every running loop.
    QObject::connect(form1.get(), &TForm1::Closed, &application, [] { TApplication::exit(0); });
    form1->ShowCentered();
    const int code = TApplication::exec();

    Form2 = nullptr;
    Form1 = nullptr;
    return code;
}
