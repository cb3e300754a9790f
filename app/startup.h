#pragma once

#include <string>
#include <vector>

// One unit's start-up and exit step.
struct UnitStep {
    std::string name;
    void (*initialization)() = nullptr;
    void (*finalization)() = nullptr;
};

// The program's units in their start-up order.
std::vector<UnitStep> ProgramUnits();

// Runs the units' start-up steps in list order (Start) and, when it goes out
// of scope, the exit steps of those that started, last one first. A step that
// raises stops Start; the units before it still get their exit steps.
class UnitsStarted
{
public:
    explicit UnitsStarted(std::vector<UnitStep> units);
    ~UnitsStarted();
    UnitsStarted(const UnitsStarted &) = delete;
    UnitsStarted &operator=(const UnitsStarted &) = delete;

    void Start();

private:
    std::vector<UnitStep> FUnits;
    std::size_t FStarted = 0;
};

// Runs the whole program: units, main window, about box, message loop.
// Returns the process exit code: 0, or 1 after a fatal start-up failure.
int RunProgram(int argc, char **argv, const std::vector<UnitStep> &units);
