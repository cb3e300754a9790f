#pragma once

#include <QIcon>

// The program's icon in every size of the hicolor theme, compiled into the
// program so that the title bar and the task bar show it without an
// installed icon theme.
QIcon ProgramIcon();

// Puts the icon on the application, so every window and the task bar entry
// carry it, and names the desktop entry the window belongs to.
void SetProgramIcon();
