#pragma once

#include <QByteArray>

#include <optional>

// Reads one HTTP response from the bytes as they arrive, with no socket of
// its own: Feed() each received chunk, Finish() when the server has closed.
// The status code comes from the first line, the header block is kept as
// it arrived, and everything after it is the body, byte for byte, until the
// connection ends; Content-Length is noted but cuts nothing.
// Raises Exception when a header line, the header block or the body grows
// past its bound (httplimits.h); what arrived until then stays readable.
class THttpResponseParser
{
public:
    void Feed(const char *data, qsizetype size);
    void Feed(const QByteArray &bytes) { Feed(bytes.constData(), bytes.size()); }
    // The connection has ended: a pending line counts as read, and the body
    // (perhaps empty) is complete.
    void Finish();

    int StatusCode() const { return FStatusCode; }
    const QByteArray &Header() const { return FHeader; }
    // True once the header block is over; from then on Body() is the body
    // received so far (before that, the client's previous body stands).
    bool InBody() const { return FPhase == TPhase::Body; }
    const QByteArray &Body() const { return FBody; }
    // The last Set-Cookie value of this response, empty if none.
    const QByteArray &Cookie() const { return FCookie; }
    // The last Location value of this response, if it had one.
    const std::optional<QByteArray> &Location() const { return FLocation; }
    // The last Content-Length number, if one could be read.
    const std::optional<qint64> &ContentLength() const { return FContentLength; }

private:
    enum class TPhase { StatusLine, HeaderLines, Body };

    void TakeLine(const QByteArray &line);
    void RecogniseLine(const QByteArray &line);

    TPhase FPhase = TPhase::StatusLine;
    QByteArray FLine; // the header line being read
    int FStatusCode = 0;
    QByteArray FHeader;
    QByteArray FBody;
    QByteArray FCookie;
    std::optional<QByteArray> FLocation;
    std::optional<qint64> FContentLength;
};

// The status code in a status line: the text after its first space up to
// the next space (or to the end, line end included), read as a decimal
// number; 0 when that is no number.
int StatusCodeOf(const QByteArray &statusLine);
