/*
 * Splits arriving bytes into header lines and body, whatever the chunk boundaries. Feed() collects
 * a line until its line feed and passes it to TakeLine(), which stores it, reads the status or a
 * known header, and switches to the body at the empty line. The phase only moves forward, so later
 * bytes skip line handling. Bounds are checked before the bytes are stored.
 */
#include "public_address/httpresponse.h"

#include "public_address/httperrors.h"
#include "public_address/httplimits.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

QByteArray WithoutLineEnd(const QByteArray &line)
{
    if (line.endsWith("\r\n"))
        return line.chopped(2);
    if (line.endsWith('\n'))
        return line.chopped(1);
    return line;
}

bool IsEmptyLine(const QByteArray &line) { return line == "\n" || line == "\r\n"; }

// A decimal number with an optional sign, at most `limit` in size, or nothing.
std::optional<qint64> DecimalNumber(const QByteArray &text, qint64 limit)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Empty text and a lone sign both end here.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, so the value cannot overflow: with limit 2147483647, 214748364
        // may take a 7 but not an 8.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

int StatusCodeOf(const QByteArray &statusLine)
{
    const qsizetype space = statusLine.indexOf(' ');
    if (space < 0)
        return 0;
    // "HTTP/1.0 302 Found" has its spaces at 8 and 12, so three characters from 9 on are taken:
    // "302".
    const qsizetype next = statusLine.indexOf(' ', space + 1);
    const QByteArray text =
        next < 0 ? statusLine.mid(space + 1) : statusLine.mid(space + 1, next - space - 1);
    return static_cast<int>(DecimalNumber(text, std::numeric_limits<int>::max()).value_or(0));
}

void THttpResponseParser::Feed(const char *data, qsizetype size)
{
    qsizetype at = 0;
    while (at < size && FPhase != TPhase::Body) {
        const char *end = static_cast<const char *>(std::memchr(data + at, '\n', static_cast<size_t>(size - at)));
        const qsizetype stop = end != nullptr ? end - data + 1 : size;
        // FLine may hold the start of this line from earlier chunks, so the bound covers the whole
        // line, its line feed included.
        if (FLine.size() + (stop - at) > MaxHeaderLine) {
            // Keep what fits, so the header shows where it went wrong.
            FLine.append(data + at, MaxHeaderLine - FLine.size());
            throw Exception(HttpMessage::HeaderLineTooLong);
        }
        FLine.append(data + at, stop - at);
        at = stop;
        if (end != nullptr) {
            // Emptied before the call, so the next line starts fresh even if TakeLine() raises.
            const QByteArray line = std::exchange(FLine, {});
            TakeLine(line);
        }
    }
    // Bytes are left over only in the body phase; they may share a chunk with the empty line that
    // ended the header.
    if (at < size) {
        const qsizetype room = MaxBody - FBody.size();
        if (size - at > room) {
            FBody.append(data + at, room);
            throw Exception(HttpMessage::BodyTooLarge);
        }
        FBody.append(data + at, size - at);
    }
}

void THttpResponseParser::Finish()
{
    if (FPhase == TPhase::Body)
        return;
    if (!FLine.isEmpty())
        TakeLine(std::exchange(FLine, {}));
    // The connection ended in the header block: the body is empty.
    FPhase = TPhase::Body;
}

void THttpResponseParser::TakeLine(const QByteArray &line)
{
    // Checked before appending, so the kept header stays within its bound and consists of whole
    // lines.
    if (FHeader.size() + line.size() > MaxHeaderBlock)
        throw Exception(HttpMessage::HeaderTooLarge);
    FHeader += line;
    if (FPhase == TPhase::StatusLine) {
        FStatusCode = StatusCodeOf(line);
        FPhase = TPhase::HeaderLines;
    } else {
        RecogniseLine(line);
    }
    // Applies to the first line too: a response opening with an empty line has status 0 and goes
    // straight to its body.
    if (IsEmptyLine(line))
        FPhase = TPhase::Body;
}

void THttpResponseParser::RecogniseLine(const QByteArray &line)
{
    const QByteArray text = WithoutLineEnd(line);
    const qsizetype space = text.indexOf(' ');
    const QByteArray word = (space < 0 ? text : text.left(space)).toUpper();
    if (word == "SET-COOKIE:") {
        // 12 skips the 11 characters of "Set-Cookie:" and the space after it; the offsets below
        // are counted likewise.
        FCookie = text.mid(12).left(MaxHeaderValue);
    } else if (word == "LOCATION:") {
        FLocation = text.mid(10).left(MaxHeaderValue);
    } else if (word == "CONTENT-LENGTH:") {
        FContentLength = DecimalNumber(text.mid(16), std::numeric_limits<qint64>::max());
    }
}
