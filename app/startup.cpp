#include "startup.h"

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"
#include "fonts.h"
#include "messages.h"

#include <QStyleFactory>

#include <memory>

namespace {

// Runs the exit steps of the first `started` units, last one first.
void finalizeUnits(const std::vector<UnitStep> &units, std::size_t started)
{
    while (started > 0) {
        const UnitStep &unit = units[--started];
        if (unit.finalization != nullptr)
            unit.finalization();
    }
}

} // namespace

int RunProgram(int argc, char **argv, const std::vector<UnitStep> &units)
{
    TApplication application(argc, argv);
    // The classic Windows look matches the window's bevelled controls.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    LoadWindowFonts();

    std::size_t started = 0;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    try {
        for (const UnitStep &unit : units) {
            if (unit.initialization != nullptr)
                unit.initialization();
            ++started;
        }
        form1 = std::make_unique<TForm1>();
        form2 = std::make_unique<TForm2>(form1.get());
        Form1 = form1.get();
        Form2 = form2.get();
    } catch (const std::exception &e) {
        Messages().ShowFatal(FatalStartupText(e));
        form2.reset();
        form1.reset();
        finalizeUnits(units, started);
        return 1;
    }

    form1->ShowCentered();
    const int code = TApplication::exec();

    Form2 = nullptr;
    Form1 = nullptr;
    form2.reset();
    form1.reset();
    finalizeUnits(units, started);
    return code;
}
