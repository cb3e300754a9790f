#include "app/clockwidth.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

int ClockPanelWidth(const QLabel &panel, const TLongTimeFormat &format, int designedWidth)
{
    const QFontMetrics metrics(panel.font());
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    // 11 and 23 o'clock: a two-digit hour in either clock, with AM and PM.
    int longest = 0;
    for (const QTime time : {QTime(11, 59, 59), QTime(23, 59, 59)}) {
        QString text = FormatLongTime(format, time);
        std::replace_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }, widest);
        longest = std::max(longest, metrics.horizontalAdvance(text));
    }
    return std::max(designedWidth, longest + 2 * (panel.frameWidth() + panel.indent()));
}
