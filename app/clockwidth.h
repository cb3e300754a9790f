#pragma once

#include "app/regional.h"

class QLabel;

// The width the clock's status-bar panel needs: its designed width where
// every time of `format` fits, else as wide as the longest time (a two-digit
// hour, the font's widest digits, the wider designator) with the panel's
// frame and indent on both sides. The designed width was made for a 24-hour
// "hh:mm:ss"; a 12-hour format's designator does not fit it in every font.
int ClockPanelWidth(const QLabel &panel, const TLongTimeFormat &format, int designedWidth);
