#include "programstart.h"
#include "startup.h"

int main(int argc, char **argv)
{
    platform::StartPlatform();
    return RunProgram(argc, argv, ProgramUnits());
}
