#pragma once

// Makes the closest available matches for the window's fonts known to Qt:
// Wine's Tahoma and MS Sans Serif look-alikes, which fontconfig does not list.
void LoadWindowFonts();
