/*
 * Turns ping counters into a loss percentage and a German summary text that includes it.
 */
#include "app/pingsummary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int LossPercent(const TPingFigures &figures)
{
    // 64 bits keep the subtraction and the later multiplication by 100 from overflowing. More
    // pending than sent counts as 0 decided.
    const std::int64_t decided = std::max<std::int64_t>(0, std::int64_t{figures.Sent} - figures.Pending);
    if (decided == 0)
        return 0;
    const std::int64_t answered = std::clamp<std::int64_t>(figures.Received, 0, decided);
    // Sent 10, Pending 1, Received 8: 9 are decided, 8 answered, and 100 / 9 gives 11.
    return static_cast<int>((decided - answered) * 100 / decided);
}

QString PingSummary(const TPingFigures &figures)
{
    QString text = QStringLiteral("%1 gesendet, %2 empfangen, %3 % Verlust")
                       .arg(figures.Sent)
                       .arg(figures.Received)
                       .arg(LossPercent(figures));
    // Counted apart, as ping does: a repeated answer is no answer more.
    if (figures.Duplicates > 0)
        text += QStringLiteral(", +%1 Duplikate").arg(figures.Duplicates);
    // Without an answer there is no average to divide for and no minimum to dereference.
    if (figures.Received > 0 && figures.MinTime) {
        // The lines show whole milliseconds; so does the average, rounded.
        const long long average = std::llround(figures.SumTime / figures.Received);
        text += QStringLiteral("\nAntwortzeit min/\u00D8/max %1/%2/%3 ms")
                    .arg(*figures.MinTime)
                    .arg(average)
                    .arg(figures.MaxTime);
    }
    return text;
}
