/*
 * Derives time and date formats from a locale's Qt patterns and renders values with them.
 * ReadRegionalFormats collects the patterns; BuildLongTimeFormat splits them into tokens and reads
 * the hour style, designator place and separator from those. FormatLongTime then works from the
 * resulting fields alone, while FormatShortDate hands its pattern back to the locale. No state is
 * kept between calls.
 */
#include "app/regional.h"

#include <optional>
#include <vector>

namespace {

struct Token {
    QChar letter; // null for literal text
    int count = 0;
    QString text;
};

// Splits a Qt date/time pattern into runs of one pattern letter and literal
// text (plain or quoted with '; '' stands for one quote).
std::vector<Token> Tokenize(const QString &pattern)
{
    std::vector<Token> tokens;
    auto literal = [&tokens](const QString &text) {
        // Neighbouring literals merge into one token, whether they were quoted or plain.
        if (tokens.empty() || !tokens.back().letter.isNull())
            tokens.push_back(Token{});
        tokens.back().text += text;
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                literal(QStringLiteral("'"));
                i += 2;
                continue;
            }
            // A quoted run ends at a single quote; a doubled one inside it adds a quote character.
            // An unclosed run takes the rest of the pattern.
            QString quoted;
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == QLatin1Char('\'')) {
                    if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                        quoted += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += pattern[i++];
            }
            literal(quoted);
        } else if (c.isLetter() && c.unicode() < 0x80) {
            qsizetype end = i + 1;
            // Each spelling is stored as 'a' with count 1, so IsDesignator needs to test only one
            // letter.
            if (c.toLower() == QLatin1Char('a')) {
                // "AP", "ap", "A" or "a": the AM/PM designator.
                if (end < pattern.size() && pattern[end].toLower() == QLatin1Char('p'))
                    ++end;
                tokens.push_back(Token{QLatin1Char('a'), 1, {}});
            } else {
                while (end < pattern.size() && pattern[end] == c)
                    ++end;
                tokens.push_back(Token{c, static_cast<int>(end - i), {}});
            }
            i = end;
        } else {
            // Letters outside ASCII land here too, as they are text and not pattern letters.
            literal(QString(c));
            ++i;
        }
    }
    return tokens;
}

// Index of the first pattern letter at or after `from` that the predicate accepts; literal tokens
// are skipped.
std::optional<std::size_t> Find(const std::vector<Token> &tokens, std::size_t from,
                                bool (*matches)(QChar))
{
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (!tokens[i].letter.isNull() && matches(tokens[i].letter))
            return i;
    }
    return std::nullopt;
}

bool IsHour(QChar c) { return c == QLatin1Char('h') || c == QLatin1Char('H'); }
// Case matters: in Qt patterns a capital M is the month.
bool IsMinute(QChar c) { return c == QLatin1Char('m'); }
bool IsDesignator(QChar c) { return c == QLatin1Char('a'); }

// The literal text between the hour and the minutes, where it is a
// separator: one to three characters, none of them a letter or a digit.
std::optional<QString> SeparatorOf(const std::vector<Token> &tokens)
{
    const auto hour = Find(tokens, 0, IsHour);
    if (!hour)
        return std::nullopt;
    const auto minute = Find(tokens, *hour + 1, IsMinute);
    if (!minute)
        return std::nullopt;
    QString separator;
    // Another pattern letter between hour and minutes means the text there is not one separator.
    for (std::size_t i = *hour + 1; i < *minute; ++i) {
        if (!tokens[i].letter.isNull())
            return std::nullopt;
        separator += tokens[i].text;
    }
    if (separator.isEmpty() || separator.size() > 3)
        return std::nullopt;
    for (const QChar c : separator) {
        if (c.isLetterOrNumber())
            return std::nullopt;
    }
    return separator;
}

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

// Example: "h:mm:ss AP" gives no leading zero, separator ":", a 12-hour clock and the designator
// last, so 15:04:09 becomes "3:04:09 PM" with the text "PM".
TLongTimeFormat BuildLongTimeFormat(const QString &longPattern, const QString &shortPattern,
                                    const QString &amText, const QString &pmText)
{
    TLongTimeFormat format;
    format.AmText = amText;
    format.PmText = pmText;

    std::vector<Token> tokens = Tokenize(longPattern);
    // A long pattern without an hour is replaced as a whole, so the designator is then looked for
    // in the short pattern too.
    if (!Find(tokens, 0, IsHour))
        tokens = Tokenize(shortPattern);
    if (const auto hour = Find(tokens, 0, IsHour)) {
        const Token &token = tokens[*hour];
        format.LeadingZero = token.count >= 2;
        const auto designator = Find(tokens, 0, IsDesignator);
        // 'H' means 0 to 23 even beside a designator, and 'h' without a designator is also a
        // 24-hour clock in Qt.
        format.TwelveHour = token.letter == QLatin1Char('h') && designator.has_value();
        // The designator is dereferenced only when TwelveHour holds, which implies that one was
        // found.
        format.DesignatorFirst = format.TwelveHour && *designator < *hour;
    }
    // "H 'Uhr' mm" has " Uhr " here, which is too long, so the short pattern is asked. If that has
    // no separator either, the default ":" stays.
    if (auto separator = SeparatorOf(tokens))
        format.Separator = *separator;
    else if (auto fromShort = SeparatorOf(Tokenize(shortPattern)))
        format.Separator = *fromShort;
    return format;
}

QString ShortDateFormatOr(const QString &pattern)
{
    return pattern.isEmpty() ? QStringLiteral("M/d/yy") : pattern;
}

TRegionalFormats ReadRegionalFormats(const QLocale &locale)
{
    TRegionalFormats formats;
    formats.Locale = locale;
    formats.ShortDateFormat = ShortDateFormatOr(locale.dateFormat(QLocale::ShortFormat));
    formats.LongTime = BuildLongTimeFormat(locale.timeFormat(QLocale::LongFormat),
                                           locale.timeFormat(QLocale::ShortFormat),
                                           locale.amText(), locale.pmText());
    return formats;
}

QString FormatLongTime(const TLongTimeFormat &format, QTime time)
{
    int hour = time.hour();
    if (format.TwelveHour) {
        // 0 and 12 both show as 12, and 13 as 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString text = format.LeadingZero ? TwoDigits(hour) : QString::number(hour);
    text += format.Separator + TwoDigits(time.minute()) + format.Separator + TwoDigits(time.second());
    if (!format.TwelveHour)
        return text;
    // Taken from the time itself, as `hour` has already lost the half of the day.
    const QString &designator = time.hour() < 12 ? format.AmText : format.PmText;
    // An empty designator adds no stray blank.
    if (designator.isEmpty())
        return text;
    return format.DesignatorFirst ? designator + QLatin1Char(' ') + text
                                  : text + QLatin1Char(' ') + designator;
}

QString FormatShortDate(const TRegionalFormats &formats, QDate date)
{
    return formats.Locale.toString(date, formats.ShortDateFormat);
}
