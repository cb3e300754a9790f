#include "rawicmphelper.h"
#include "startup.h"

int main(int argc, char **argv)
{
    // Before anything else, above all before Qt loads its plugins.
    rawicmp::DropRaisedPrivileges();
    // Not waited for: it sets itself up while Qt does, and the start-up
    // probe reads its word.
    rawicmp::StartHelper();
    return RunProgram(argc, argv, ProgramUnits());
}
