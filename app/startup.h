#pragma once

#include <string>
#include <vector>

// One unit's start-up and exit step. Start-up steps run in list order before
// any window exists; the exit steps of the units that started run in reverse
// order once the windows are gone.
struct UnitStep {
    std::string name;
    void (*initialization)() = nullptr;
    void (*finalization)() = nullptr;
};

// The program's units in their start-up order.
std::vector<UnitStep> ProgramUnits();

// Runs the whole program: units, main window, about box, message loop.
// Returns the process exit code: 0, or 1 after a fatal start-up failure.
int RunProgram(int argc, char **argv, const std::vector<UnitStep> &units);
