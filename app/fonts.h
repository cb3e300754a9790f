#pragma once

#include <QFont>

// Make the closest available matches for the window's fonts known to Qt
// where the system lacks them (platform/fontfiles.h), which fontconfig does
// not list.
// The menu bar shows Tahoma from the start; bold Tahoma and MS Sans Serif
// only the about box needs, so they are loaded when it is first shown.
void LoadMenuFont();
void LoadDialogFonts();
void LoadWindowFonts(); // both

// The font of the message displays and tooltips: the classic dialog font.
QFont DialogFont();

