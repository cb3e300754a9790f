#pragma once

#include <QIcon>

#include <array>

// The sizes a window carries its icon in: the title bar's and the task
// bar's. Larger pictures (task switchers, menus) come from the theme icons
// installed with the desktop entry.
inline constexpr std::array<int, 6> WindowIconSizes = {16, 22, 24, 32, 48, 64};

// The program's icon in those sizes, compiled into the program so that the
// title bar and the task bar show it without an installed icon theme.
QIcon ProgramIcon();

// Puts the icon on the application, so every window and the task bar entry
// carry it, and names the desktop entry the window belongs to.
void SetProgramIcon();
