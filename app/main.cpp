/*
 * Calls StartPlatform before RunProgram creates the application object.
 */
#include "app/startup.h"
#include "platform/programstart.h"

int main(int argc, char **argv)
{
    platform::StartPlatform();
    return RunProgram(argc, argv, ProgramUnits());
}
