#pragma once

// The user's regional date and time formats, as far as the status bar shows
// them, and the texts they give. Pure functions of a locale and a time.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// The long time format: hour, separator, minutes, separator, seconds, and
// with a 12-hour setting the AM or PM designator after or before a blank.
struct TLongTimeFormat {
    bool LeadingZero = true;
    QString Separator = QStringLiteral(":");
    bool TwelveHour = false;
    bool DesignatorFirst = false;
    QString AmText;
    QString PmText;

    bool operator==(const TLongTimeFormat &) const = default;
};

struct TRegionalFormats {
    QLocale Locale = QLocale::c();
    QString ShortDateFormat = QStringLiteral("M/d/yy"); // a QDate pattern
    TLongTimeFormat LongTime;
};

// Reads the formats of `locale`.
TRegionalFormats ReadRegionalFormats(const QLocale &locale);

// The long time format built from a locale's time patterns (Qt pattern
// syntax): hour, leading zero, 12-hour clock and designator place from the
// long pattern; the separator between hour and minutes from the long
// pattern, or from the short one where the long one has words there.
TLongTimeFormat BuildLongTimeFormat(const QString &longPattern, const QString &shortPattern,
                                    const QString &amText, const QString &pmText);

// The short date pattern, or "m/d/yy" (month, day, two-digit year) when the
// regional settings give none.
QString ShortDateFormatOr(const QString &pattern);

QString FormatLongTime(const TLongTimeFormat &format, QTime time);
QString FormatShortDate(const TRegionalFormats &formats, QDate date);
