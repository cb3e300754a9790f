#pragma once

// One line of the wait benchmarks: what waited, and how the window's
// thread answered the probe meanwhile.

#include "tests/support/windowprobe.h"

#include <QtGlobal>

#include <cstdio>

inline void PrintProbe(const char *what, const TProbe &probe, qint64 ms)
{
    std::printf("%-28s worst %6.1f ms, median %5.2f ms, %4d answers over %5.1f s\n", what,
                probe.Worst().count() / 1000.0, probe.Median().count() / 1000.0, probe.Answers(), ms / 1000.0);
    std::fflush(stdout);
}
