#pragma once

// The program's look: the classic Windows style, which matches the window's
// bevelled controls, the menu and dialog fonts and the classic colours,
// whatever the desktop's theme offers.
void ApplyProgramLook();
