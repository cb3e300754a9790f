#pragma once

class QMainWindow;

// The flat menu look: Tahoma 11 px in the menu-text colour, the selected
// command in the highlight colour with a border of the same colour, no
// gradient. The menu bar's own background stays the system's.
void ApplyXPMenuSkin(QMainWindow &window);
