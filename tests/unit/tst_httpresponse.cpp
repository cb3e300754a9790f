/*
 * Checks how THttpResponseParser splits a response into status, header, cookie, redirect target,
 * length and body, and where it refuses oversized input. Parse() drives a fresh parser through
 * Feed and, unless told otherwise, Finish, then copies what it reports into a TResult, error text
 * included. Qt Test runs a _data method first and calls the test of the same name once per row, so
 * parse, bounds and statusCode take their inputs from tables. The first two feed the same bytes at
 * several piece sizes, because the result must not depend on where the network cuts them.
 */
#include "platform/Exception.h"
#include "public_address/httplimits.h"
#include "public_address/httpresponse.h"

#include <QTest>

#include <optional>

namespace {

// Stands for a parser that returned no Location, so that a Location line with an empty value can
// be told from a missing one.
const QByteArray NoLocation = "<none>";

struct TResult {
    int status = 0;
    QByteArray header;
    bool inBody = false;
    QByteArray body;
    QByteArray cookie;
    QByteArray location = NoLocation;
    qint64 contentLength = -1;
    QString error;
};

// Feeds `bytes` in pieces of `chunk` bytes, then ends the connection.
TResult Parse(const QByteArray &bytes, qsizetype chunk, bool close = true)
{
    THttpResponseParser parser;
    TResult result;
    try {
        // The piece size must be above zero or the loop would not advance; the last piece is cut
        // to what is left. Empty input skips the loop, so only Finish is called.
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            parser.Feed(bytes.constData() + at, std::min(chunk, bytes.size() - at));
        if (close)
            parser.Finish();
    } catch (const Exception &e) {
        result.error = e.Message();
    }
    // Read after an exception too: the rows that expect an error still check how much header and
    // body the parser had kept by then.
    result.status = parser.StatusCode();
    result.header = parser.Header();
    result.inBody = parser.InBody();
    result.body = parser.Body();
    result.cookie = parser.Cookie();
    result.location = parser.Location().value_or(NoLocation);
    result.contentLength = parser.ContentLength().value_or(-1);
    return result;
}

} // namespace

// Reading a response from bytes, however they are split on arrival.
class TestHttpResponse : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("cookie");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<qint64>("contentLength");

        QTest::newRow("plain page")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n203.0.113.7")
            << 200 << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
            << QByteArray("203.0.113.7") << QByteArray() << NoLocation << qint64(-1);
        QTest::newRow("LF line ends") << QByteArray("HTTP/1.1 404 Not Found\nA: b\n\n<html>\r\n")
                                      << 404 << QByteArray("HTTP/1.1 404 Not Found\nA: b\n\n")
                                      << QByteArray("<html>\r\n") << QByteArray() << NoLocation
                                      << qint64(-1);
        QTest::newRow("nothing at all") << QByteArray() << 0 << QByteArray() << QByteArray()
                                        << QByteArray() << NoLocation << qint64(-1);
        // Everything from the first space up to the next one is taken as the code. Here no second
        // space comes, so the line end counts with it and the text is not a number, giving 0.
        QTest::newRow("code without reason is no number")
            << QByteArray("HTTP/1.0 302\r\nLocation: /x\r\n\r\nb") << 0
            << QByteArray("HTTP/1.0 302\r\nLocation: /x\r\n\r\n") << QByteArray("b") << QByteArray()
            << QByteArray("/x") << qint64(-1);
        // With the connection closed right after the digits there is no line end to spoil the
        // number, so the same form of line gives 301.
        QTest::newRow("code at the very end") << QByteArray("HTTP/1.0 301") << 301
                                              << QByteArray("HTTP/1.0 301") << QByteArray()
                                              << QByteArray() << NoLocation << qint64(-1);
        QTest::newRow("two spaces") << QByteArray("HTTP/1.0  200 OK\r\n\r\nb") << 0
                                    << QByteArray("HTTP/1.0  200 OK\r\n\r\n") << QByteArray("b")
                                    << QByteArray() << NoLocation << qint64(-1);
        QTest::newRow("no space") << QByteArray("garbage\r\n\r\nb") << 0
                                  << QByteArray("garbage\r\n\r\n") << QByteArray("b") << QByteArray()
                                  << NoLocation << qint64(-1);
        QTest::newRow("letters in code") << QByteArray("HTTP/1.0 2x0 OK\r\n\r\n") << 0
                                         << QByteArray("HTTP/1.0 2x0 OK\r\n\r\n") << QByteArray()
                                         << QByteArray() << NoLocation << qint64(-1);
        QTest::newRow("code too big") << QByteArray("HTTP/1.0 99999999999 OK\r\n\r\n") << 0
                                      << QByteArray("HTTP/1.0 99999999999 OK\r\n\r\n")
                                      << QByteArray() << QByteArray() << NoLocation << qint64(-1);
        // An empty line ends the header even as the first line, so what looks like a status line
        // after it is body and sets no status.
        QTest::newRow("empty first line ends the header")
            << QByteArray("\r\nHTTP/1.0 200 OK\r\n") << 0 << QByteArray("\r\n")
            << QByteArray("HTTP/1.0 200 OK\r\n") << QByteArray() << NoLocation << qint64(-1);
        // The cookie line has no line end, so it is complete only once Finish tells the parser
        // that no more bytes will come.
        QTest::newRow("closed in the header") << QByteArray("HTTP/1.0 200 OK\r\nSet-Cookie: a=1")
                                              << 200 << QByteArray("HTTP/1.0 200 OK\r\nSet-Cookie: a=1")
                                              << QByteArray() << QByteArray("a=1") << NoLocation
                                              << qint64(-1);
        QTest::newRow("bare CR is no line end")
            << QByteArray("HTTP/1.0 200 OK\r\nA: 1\r\r\nB\r: 2\r\n\r\nbody") << 200
            << QByteArray("HTTP/1.0 200 OK\r\nA: 1\r\r\nB\r: 2\r\n\r\n") << QByteArray("body")
            << QByteArray() << NoLocation << qint64(-1);
        // The explicit lengths are needed because a QByteArray made from a plain literal stops at
        // the first NUL. They count the literal's closing NUL as well: 19 header bytes and 11 of
        // body make 30.
        QTest::newRow("NUL and high bytes in the body")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\n1.2\0.3\xff\x80\r\n", 30) << 200
            << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << QByteArray("1.2\0.3\xff\x80\r\n", 11)
            << QByteArray() << NoLocation << qint64(-1);
        QTest::newRow("content length cuts nothing")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef") << 200
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n") << QByteArray("abcdef")
            << QByteArray() << NoLocation << qint64(3);
        QTest::newRow("words without regard to case")
            << QByteArray("HTTP/1.0 302 Found\r\nlOcAtIoN: /a\r\nSET-cookie: k=v; path=/\r\n"
                          "content-length: 12\r\n\r\n")
            << 302
            << QByteArray("HTTP/1.0 302 Found\r\nlOcAtIoN: /a\r\nSET-cookie: k=v; path=/\r\n"
                          "content-length: 12\r\n\r\n")
            << QByteArray() << QByteArray("k=v; path=/") << QByteArray("/a") << qint64(12);
        QTest::newRow("later lines replace earlier ones")
            << QByteArray("HTTP/1.0 301 M\nLocation: /a\nSet-Cookie: 1\nLocation: /b\nSet-Cookie: 2\n\n")
            << 301 << QByteArray("HTTP/1.0 301 M\nLocation: /a\nSet-Cookie: 1\nLocation: /b\nSet-Cookie: 2\n\n")
            << QByteArray() << QByteArray("2") << QByteArray("/b") << qint64(-1);
        // The value starts one space after the colon whatever stands there, so a second space
        // becomes part of it.
        QTest::newRow("value from a fixed column")
            << QByteArray("HTTP/1.0 302 F\r\nLocation:  /two\r\nSet-Cookie:  c\r\n\r\n") << 302
            << QByteArray("HTTP/1.0 302 F\r\nLocation:  /two\r\nSet-Cookie:  c\r\n\r\n")
            << QByteArray() << QByteArray(" c") << QByteArray(" /two") << qint64(-1);
        // Without the space after the colon the line is not recognised at all, unlike in the next
        // row, where nothing follows the colon and Location counts as present but empty.
        QTest::newRow("no space after the word")
            << QByteArray("HTTP/1.0 302 F\r\nLocation:/x\r\nSet-Cookie:c\r\n\r\n") << 302
            << QByteArray("HTTP/1.0 302 F\r\nLocation:/x\r\nSet-Cookie:c\r\n\r\n") << QByteArray()
            << QByteArray() << NoLocation << qint64(-1);
        QTest::newRow("empty values") << QByteArray("HTTP/1.0 302 F\r\nLocation:\r\nSet-Cookie:\r\n\r\n")
                                      << 302
                                      << QByteArray("HTTP/1.0 302 F\r\nLocation:\r\nSet-Cookie:\r\n\r\n")
                                      << QByteArray() << QByteArray() << QByteArray() << qint64(-1);
        // The limit counts bytes of the value: the slash and 255 letters make 256, and the other
        // 45 letters are dropped. The header itself keeps the whole line.
        QTest::newRow("values cut at 256")
            << QByteArray("HTTP/1.0 302 F\r\nLocation: /" + QByteArray(300, 'l') + "\r\nSet-Cookie: " +
                          QByteArray(300, 'c') + "\r\n\r\n")
            << 302
            << QByteArray("HTTP/1.0 302 F\r\nLocation: /" + QByteArray(300, 'l') + "\r\nSet-Cookie: " +
                          QByteArray(300, 'c') + "\r\n\r\n")
            << QByteArray() << QByteArray(256, 'c') << QByteArray("/" + QByteArray(255, 'l'))
            << qint64(-1);
        QTest::newRow("bare CR stays in the value")
            << QByteArray("HTTP/1.0 302 F\r\nLocation: /a\rX: y\r\n\r\n") << 302
            << QByteArray("HTTP/1.0 302 F\r\nLocation: /a\rX: y\r\n\r\n") << QByteArray()
            << QByteArray() << QByteArray("/a\rX: y") << qint64(-1);
        // Location is looked for from the second line on, so a first line that reads like one sets
        // nothing.
        QTest::newRow("status line is not recognised")
            << QByteArray("Location: /a\r\n\r\n") << 0 << QByteArray("Location: /a\r\n\r\n")
            << QByteArray() << QByteArray() << NoLocation << qint64(-1);
        QTest::newRow("header lines after the empty line are body")
            << QByteArray("HTTP/1.0 200 OK\n\nLocation: /a\n\n") << 200
            << QByteArray("HTTP/1.0 200 OK\n\n") << QByteArray("Location: /a\n\n") << QByteArray()
            << NoLocation << qint64(-1);
        QTest::newRow("content length not a number")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1x\r\n\r\n") << 200
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1x\r\n\r\n") << QByteArray()
            << QByteArray() << NoLocation << qint64(-1);
        // The value is about 10^20, above the qint64 maximum of roughly 9.2 * 10^18, so it is
        // reported as absent, just as 1x is.
        QTest::newRow("content length beyond 64 bits")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n") << 200
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n")
            << QByteArray() << QByteArray() << NoLocation << qint64(-1);
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        // One byte at a time puts every CR LF pair across two pieces, and the last size sends it
        // all at once. qMax keeps that size above zero for the empty row.
        for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(7), qMax<qsizetype>(1, bytes.size())}) {
            const TResult r = Parse(bytes, chunk);
            const QByteArray where = "in pieces of " + QByteArray::number(chunk);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QVERIFY2(r.inBody, where);
            QTEST(r.status, "status");
            QTEST(r.header, "header");
            QTEST(r.body, "body");
            QTEST(r.cookie, "cookie");
            QTEST(r.location, "location");
            QTEST(r.contentLength, "contentLength");
        }
    }

    void bodyNotStartedBeforeTheEmptyLine()
    {
        // Not closed here, because Finish turns inBody on by itself and would hide whether the
        // empty line did it.
        const TResult r = Parse("HTTP/1.0 200 OK\r\nA: b\r\n", 3, false);
        QCOMPARE(r.status, 200);
        QVERIFY(!r.inBody);
        QCOMPARE(r.header, QByteArray("HTTP/1.0 200 OK\r\nA: b\r\n"));
        const TResult done = Parse("HTTP/1.0 200 OK\r\n\r\n", 3, false);
        QVERIFY(done.inBody);
    }

    void bounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qsizetype>("bodySize");

        const QByteArray status = "HTTP/1.0 200 OK\r\n";
        auto line = [](qsizetype length) { // length with its CR LF
            // Three bytes in front and the CR LF behind surround the filler, so the length must be
            // at least 5.
            return "X: " + QByteArray(length - 5, 'x') + "\r\n";
        };
        QTest::newRow("longest header line") << status + line(MaxHeaderLine) + "\r\n" << QString()
                                             << qsizetype(0);
        QTest::newRow("header line one too long") << status + line(MaxHeaderLine + 1) + "\r\n"
                                                  << "Kopfzeile der Antwort zu lang" << qsizetype(0);
        // No LF ever comes, so the limit has to apply to a line still being gathered, not just to
        // finished ones.
        QTest::newRow("endless header line") << status + QByteArray(3 * MaxHeaderLine, 'x')
                                             << "Kopfzeile der Antwort zu lang" << qsizetype(0);
        QTest::newRow("endless status line") << QByteArray(MaxHeaderLine + 1, 'H')
                                             << "Kopfzeile der Antwort zu lang" << qsizetype(0);

        // Header blocks of exactly the bound and one byte more.
        QByteArray full = status;
        // Fills the block with longest lines while one more and the closing CR LF still fit. What
        // remains for the last line is then below MaxHeaderLine, so even rest + 1 keeps within the
        // line limit and the oversized row fails on the block size alone.
        while (full.size() + MaxHeaderLine + 2 <= MaxHeaderBlock)
            full += line(MaxHeaderLine);
        const qsizetype rest = MaxHeaderBlock - full.size() - 2;
        QByteArray exact = full + line(rest) + "\r\n";
        QCOMPARE(exact.size(), MaxHeaderBlock);
        QTest::newRow("largest header block") << exact << QString() << qsizetype(0);
        QTest::newRow("header block one too large") << full + line(rest + 1) + "\r\n"
                                                    << "Kopf der Antwort zu groß" << qsizetype(0);
        QByteArray endless = status;
        for (int i = 0; i < 100; ++i)
            endless += line(100);
        // The 17-byte status line and 100 lines of 100 bytes make 10,017 bytes, ten times over
        // 100,170. The repeated status lines pass as ordinary header lines, and with no empty line
        // the block limit alone ends it.
        endless = endless.repeated(10);
        QTest::newRow("endless header lines") << endless << "Kopf der Antwort zu groß" << qsizetype(0);

        const QByteArray head = status + "\r\n";
        QTest::newRow("largest body") << head + QByteArray(MaxBody, 'b') << QString() << MaxBody;
        // The first MaxBody bytes stay in the body when the error comes, in whatever pieces they
        // arrived.
        QTest::newRow("body one too large")
            << head + QByteArray(MaxBody + 1, 'b') << "Antwort zu groß" << MaxBody;
    }
    void bounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        for (const qsizetype chunk : {qsizetype(4096), qsizetype(5000), bytes.size()}) {
            const TResult r = Parse(bytes, chunk);
            QCOMPARE(r.error, error);
            QTEST(r.body.size(), "bodySize");
            // Must hold for the refused rows too: the parser may not store past the bound before
            // it throws.
            QVERIFY(r.header.size() <= MaxHeaderBlock);
        }
    }

    void statusCode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("status");
        QTest::newRow("usual") << QByteArray("HTTP/1.0 200 OK\r\n") << 200;
        QTest::newRow("reason with spaces") << QByteArray("HTTP/1.1 404 Not Found\r\n") << 404;
        QTest::newRow("line end after code") << QByteArray("HTTP/1.0 200\r\n") << 0;
        QTest::newRow("LF after code") << QByteArray("HTTP/1.0 200\n") << 0;
        QTest::newRow("no line end") << QByteArray("HTTP/1.0 200") << 200;
        QTest::newRow("tab after code") << QByteArray("HTTP/1.0 200\tOK\r\n") << 0;
        QTest::newRow("negative") << QByteArray("X -5 Y\r\n") << -5;
        QTest::newRow("plus") << QByteArray("X +302 Y\r\n") << 302;
        QTest::newRow("sign only") << QByteArray("X - Y\r\n") << 0;
        QTest::newRow("largest int") << QByteArray("X 2147483647 Y\r\n") << 2147483647;
        // One above the largest int, which gives 0, the same value as unreadable text, and not a
        // wrapped number.
        QTest::newRow("beyond int") << QByteArray("X 2147483648 Y\r\n") << 0;
        // Read as decimal; as octal 0302 would be 194.
        QTest::newRow("leading zeros") << QByteArray("X 0302 Y\r\n") << 302;
        QTest::newRow("only a space") << QByteArray(" ") << 0;
    }
    void statusCode()
    {
        QFETCH(QByteArray, line);
        QTEST(StatusCodeOf(line), "status");
    }
};

QTEST_APPLESS_MAIN(TestHttpResponse)
#include "tst_httpresponse.moc"
