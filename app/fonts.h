#pragma once

// Makes the closest available matches for the window's fonts known to Qt:
// Wine's Tahoma and MS Sans Serif look-alikes, which fontconfig does not list.
void LoadWindowFonts();

// The program's look: the classic Windows style, which matches the window's
// bevelled controls, and the window fonts.
void ApplyProgramLook();
