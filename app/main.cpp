#include "privileges.h"
#include "startup.h"

int main(int argc, char **argv)
{
    // Before anything else, above all before Qt loads its plugins.
    winsock::StartRawIcmpHelperAndDropCapabilities();
    return RunProgram(argc, argv, ProgramUnits());
}
