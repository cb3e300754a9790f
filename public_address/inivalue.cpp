#include "public_address/inivalue.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One line of the file: its text up to the line break or a ';' outside
// quotes, where the next line starts, and where its first '=' outside
// quotes stands (-1: none).
struct TLine {
    QByteArrayView Text;
    qsizetype Equals = -1;
};

TLine ReadLine(QByteArrayView data, qsizetype &pos)
{
    while (pos < data.size() && (IsBlank(data[pos]) || data[pos] == '\n' || data[pos] == '\r'))
        ++pos;
    const qsizetype start = pos;
    if (pos < data.size() && data[pos] == ';') {
        // A comment: the rest of the line.
        while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r')
            ++pos;
        return {data.sliced(start, 0), -1};
    }
    TLine line;
    bool quoted = false;
    for (; pos < data.size(); ++pos) {
        const char c = data[pos];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r' || c == ';'))
            break;
        else if (!quoted && c == '=' && line.Equals < 0)
            line.Equals = pos - start;
    }
    line.Text = data.sliced(start, pos - start);
    // A ';' ends the line and starts a comment that the next read skips.
    return line;
}

// A value as QSettings unquotes it: quote characters dropped, blanks
// outside quotes at either end dropped.
QString Unquoted(QByteArrayView raw)
{
    QByteArray value;
    qsizetype kept = 0; // up to the last quoted or non-blank character
    bool quoted = false;
    for (const char c : raw) {
        if (c == '"') {
            quoted = !quoted;
            kept = value.size();
            continue;
        }
        if (!quoted && IsBlank(c) && value.isEmpty())
            continue; // leading blank
        value.append(c);
        if (quoted || !IsBlank(c))
            kept = value.size();
    }
    value.truncate(kept);
    return QString::fromUtf8(value);
}

} // namespace

std::optional<QString> IniValue(QByteArrayView data, QStringView key)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    std::optional<QString> found;
    bool general = true; // keys before any section are General's
    qsizetype pos = 0;
    while (pos < data.size()) {
        const TLine line = ReadLine(data, pos);
        if (line.Text.startsWith('[')) {
            const qsizetype close = line.Text.indexOf(']');
            const QByteArrayView name = line.Text.sliced(1, (close < 0 ? line.Text.size() : close) - 1).trimmed();
            general = name.compare("general", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!general || line.Equals < 0)
            continue;
        const QString name = QString::fromUtf8(line.Text.first(line.Equals).trimmed());
        if (name == key)
            found = Unquoted(line.Text.sliced(line.Equals + 1));
    }
    return found;
}
