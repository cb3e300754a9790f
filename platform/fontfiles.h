#pragma once

// Font files that stand in for the window's fonts where the system lacks
// them, for the program to add to its own fonts. Linux desktops have no
// Tahoma or MS Sans Serif: Wine's look-alikes stand in where they are
// installed (platform/unix/fontfiles.cpp). Windows has the real ones and
// names none (platform/windows/fontfiles.cpp).

#include <QStringList>

namespace platform {

// Regular Tahoma, for the menu bar from the start.
QStringList MenuFontFiles();
// Bold Tahoma and MS Sans Serif, which only the about box needs.
QStringList DialogFontFiles();

} // namespace platform
