/*
 * Checks how time and date patterns are read from a locale and then applied. ReadRegionalFormats
 * takes the patterns from a QLocale, BuildLongTimeFormat reduces a long and a short time pattern
 * to hour style, separator and designator, and FormatLongTime and FormatShortDate turn a moment
 * into text. The tests go from whole locales to single patterns, then through each second of a
 * day, and end with the fallback for a missing date format.
 */
#include "app/regional.h"

#include <QTest>

// The status bar's date and time texts under the regional settings of
// several locales, for chosen moments.
class TestRegional : public QObject
{
    Q_OBJECT
private slots:
    void longTimeOfLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        const QTime afternoon(14, 5, 9);
        const QTime morning(9, 5, 9);
        QTest::newRow("24h, leading zero") << "de_DE" << afternoon << "14:05:09";
        QTest::newRow("24h, leading zero, morning") << "de_DE" << morning << "09:05:09";
        QTest::newRow("24h, midnight") << "de_DE" << QTime(0, 0, 0) << "00:00:00";
        // Finnish and Danish share the '.' but differ in the leading zero, so separator and hour
        // width must be read independently of each other.
        QTest::newRow("24h, no leading zero, '.'") << "fi_FI" << morning << "9.05.09";
        QTest::newRow("24h, leading zero, '.'") << "da_DK" << morning << "09.05.09";
        QTest::newRow("24h, no leading zero") << "he_IL" << QTime(7, 0, 1) << "7:00:01";
        QTest::newRow("12h after, PM") << "en_US" << afternoon << "2:05:09 PM";
        QTest::newRow("12h after, AM") << "en_US" << morning << "9:05:09 AM";
        // On the 12-hour clock hour 0 shows as 12 with AM, and hour 12 stays 12 with PM.
        QTest::newRow("12h after, midnight") << "en_US" << QTime(0, 0, 0) << "12:00:00 AM";
        QTest::newRow("12h after, noon") << "en_US" << QTime(12, 30, 59) << "12:30:59 PM";
        QTest::newRow("12h after, own designator") << "en_AU" << QTime(23, 59, 59) << "11:59:59 pm";
        QTest::newRow("12h before, PM") << "ko_KR" << afternoon << QString::fromUtf8("오후 2:05:09");
        QTest::newRow("12h before, AM") << "ko_KR" << QTime(0, 15, 0) << QString::fromUtf8("오전 12:15:00");
        QTest::newRow("12h before, Tamil") << "ta_IN" << afternoon
                                            << QString::fromUtf8("பிற்பகல் 2:05:09");
        // Words between the figures of the long pattern must not become separators; the colon is
        // expected instead, while the hour keeps its missing leading zero.
        QTest::newRow("words in the long pattern") << "ja_JP" << morning << "9:05:09";
        // A time zone ahead of the hour must neither be shown nor be taken for a designator.
        QTest::newRow("zone first") << "zh_CN" << morning << "09:05:09";
        QTest::newRow("C") << "C" << afternoon << "14:05:09";
    }
    void longTimeOfLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        // A QLocale made from a name uses Qt's own locale tables and not the user's settings, so
        // the rows do not depend on the machine, though they can change with those tables.
        const TRegionalFormats formats = ReadRegionalFormats(QLocale(locale));
        QCOMPARE(FormatLongTime(formats.LongTime, time), shown);
    }

    void longTimeOfPattern_data()
    {
        QTest::addColumn<QString>("longPattern");
        QTest::addColumn<QString>("shortPattern");
        QTest::addColumn<QString>("shown"); // at 14:05:09
        QTest::newRow("24h") << "HH:mm:ss" << "HH:mm" << "14:05:09";
        QTest::newRow("12h, designator after") << "hh:mm:ss AP" << "" << "02:05:09 PM";
        // The case of the token does not matter: the designator is shown just as it was passed in,
        // "PM".
        QTest::newRow("12h, lower-case token") << "h:mm:ss ap" << "" << "2:05:09 PM";
        QTest::newRow("12h, one-letter token") << "a h:mm:ss" << "" << "PM 2:05:09";
        QTest::newRow("h without designator is 24h") << "h:mm:ss" << "" << "14:05:09";
        // The capital H decides: the hour stays 14 and the designator is dropped.
        QTest::newRow("H with designator stays 24h") << "HH:mm:ss AP" << "" << "14:05:09";
        // Quoted letters in the long pattern are no separator, so the '-' of the short pattern is
        // used.
        QTest::newRow("quoted separator") << "HH'h'mm'm'ss" << "HH-mm" << "14-05-09";
        // A doubled quote stands for one literal apostrophe, which does serve as separator.
        QTest::newRow("quoted quote") << "HH''mm''ss" << "" << "14'05'09";
        QTest::newRow("separator with blank") << "HH : mm : ss" << "" << "14 : 05 : 09";
        QTest::newRow("no separator anywhere") << "HHmmss" << "HHmm" << "14:05:09";
        // Hour style, separator and designator all come from the short pattern, and the seconds
        // are added with the same separator.
        QTest::newRow("hour only in the short pattern") << "" << "h.mm AP" << "2.05.09 PM";
        // The default is the 24-hour clock with a leading zero and colons.
        QTest::newRow("nothing at all") << "" << "" << "14:05:09";
        // Text after a quote that is never closed counts as quoted to the end and is not shown.
        QTest::newRow("unterminated quote") << "HH:mm:ss 'Uhr" << "" << "14:05:09";
    }
    void longTimeOfPattern()
    {
        QFETCH(QString, longPattern);
        QFETCH(QString, shortPattern);
        QFETCH(QString, shown);
        const TLongTimeFormat format =
            BuildLongTimeFormat(longPattern, shortPattern, QStringLiteral("AM"), QStringLiteral("PM"));
        QCOMPARE(FormatLongTime(format, QTime(14, 5, 9)), shown);
    }

    // Every second of a day against Qt's own formatting of the same pattern.
    void longTimeDigitsThroughTheDay_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("24h") << "HH:mm:ss";
        QTest::newRow("24h without leading zero") << "H:mm:ss";
        QTest::newRow("12h with leading zero") << "hh:mm:ss AP";
        QTest::newRow("12h, designator first") << "AP h.mm.ss";
    }
    void longTimeDigitsThroughTheDay()
    {
        QFETCH(QString, pattern);
        const TLongTimeFormat format = BuildLongTimeFormat(pattern, {}, QStringLiteral("AM"), QStringLiteral("PM"));
        // 86400 steps from midnight end at 23:59:59, so addSecs never wraps into the next day.
        for (int second = 0; second < 24 * 60 * 60; ++second) {
            const QTime time = QTime(0, 0).addSecs(second);
            const QString shown = FormatLongTime(format, time);
            if (shown != time.toString(pattern))
                QFAIL(qPrintable(QStringLiteral("%1 shown as %2").arg(time.toString(pattern), shown)));
        }
    }

    void emptyDesignatorAddsNoBlank()
    {
        // The empty designator stands first, where its blank would lead the text. The clock stays
        // at 12 hours, so 14 still shows as 2.
        TLongTimeFormat format = BuildLongTimeFormat(QStringLiteral("AP h:mm:ss"), {}, {}, {});
        QCOMPARE(FormatLongTime(format, QTime(14, 5, 9)), QStringLiteral("2:05:09"));
    }

    void shortDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en_US") << "en_US" << "3/7/25";
        QTest::newRow("de_DE") << "de_DE" << "07.03.25";
        QTest::newRow("fi_FI") << "fi_FI" << "7.3.2025";
        QTest::newRow("sv_SE") << "sv_SE" << "2025-03-07";
    }
    void shortDate()
    {
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        const TRegionalFormats formats = ReadRegionalFormats(QLocale(locale));
        // Day and month are both single figures and differ, so a swapped order or a wrong leading
        // zero shows up.
        QCOMPARE(FormatShortDate(formats, QDate(2025, 3, 7)), shown);
    }

    void missingShortDateFormatFallsBack()
    {
        QCOMPARE(ShortDateFormatOr(QString()), QStringLiteral("M/d/yy"));
        QCOMPARE(ShortDateFormatOr(QStringLiteral("dd.MM.yyyy")), QStringLiteral("dd.MM.yyyy"));
        TRegionalFormats formats = ReadRegionalFormats(QLocale(QStringLiteral("de_DE")));
        // Only the date format is replaced, so the result must follow the fallback and not the
        // German order: 5 November 2009 gives 11/5/09.
        formats.ShortDateFormat = ShortDateFormatOr(QString());
        QCOMPARE(FormatShortDate(formats, QDate(2009, 11, 5)), QStringLiteral("11/5/09"));
    }
};

QTEST_GUILESS_MAIN(TestRegional)
#include "tst_regional.moc"
