#pragma once

#include "ping/pingfigures.h"

#include <QString>

// Requests lost, in whole percent of those no longer awaited: a request
// still awaited is not lost yet, and answers beyond the requests count no
// more than the requests. Cut down to the whole percent below, as ping has
// always done.
int LossPercent(const TPingFigures &figures);

// The ping list's tooltip, e.g.
//   "10 gesendet, 9 empfangen, 10 % Verlust, +2 Duplikate"   (only with duplicates)
//   "Antwortzeit min/Ø/max 40/41/43 ms"   (only once there is an answer)
QString PingSummary(const TPingFigures &figures);
