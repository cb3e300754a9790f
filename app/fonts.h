#pragma once

// Make the closest available matches for the window's fonts known to Qt:
// Wine's Tahoma and MS Sans Serif look-alikes, which fontconfig does not list.
// The menu bar shows Tahoma from the start; bold Tahoma and MS Sans Serif
// only the about box needs, so they are loaded when it is first shown.
void LoadMenuFont();
void LoadDialogFonts();
void LoadWindowFonts(); // both

// The program's look: the classic Windows style, which matches the window's
// bevelled controls, and the menu font.
void ApplyProgramLook();
