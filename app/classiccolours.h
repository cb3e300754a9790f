#pragma once

#include <QPalette>

// The classic system colours that the window was designed in: light window
// faces, white fields, black text, the blue selection, pale yellow tips.
// Roles are Qt's; the classic names they stand for are in the definition.
QPalette ClassicPalette();

// Puts the classic colours on the whole program (every window, the message
// displays and tooltips included) and keeps them there: a desktop's colour
// scheme reaches Qt programs through a platform theme, which hands the
// application its palette at start, per-class palettes for some widgets and
// a tooltip palette, and hands them again when the scheme changes while the
// program runs. The program was designed for a platform that drew such
// windows in the classic colours whatever the desktop's theme, so none of
// that is taken. Call once, after the application object exists.
void ApplyClassicColours();
