/*
 * Pins the exact text that BuildRequest makes from a URL, a host, the optional THeaderInfo fields
 * and a proxy flag. Each test builds one request and compares its Head, whole or in part, with the
 * expected lines. Line order and wording are both checked, so moving or rewording a header line in
 * BuildRequest fails here.
 */
#include "public_address/httprequest.h"

#include <QTest>

// The request as it goes on the wire, byte for byte.
class TestHttpRequest : public QObject
{
    Q_OBJECT
private slots:
    void serviceRequest()
    {
        // An empty THeaderInfo leaves out lines such as Cookie and Referer altogether rather than
        // sending them blank.
        const THttpRequest request =
            BuildRequest("/hcounter/ip.php", "ip.tavrel.example.org", THeaderInfo{}, false);
        QCOMPARE(request.Head,
                 QByteArray("GET /hcounter/ip.php HTTP/1.0\r\n"
                            "Host: ip.tavrel.example.org\r\n"
                            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
                            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
                            "Content-type: application/x-www-form-urlencoded\r\n"));
        // The empty line that closes the header is kept apart in End, so Head on its own is not
        // yet a complete request.
        QCOMPARE(request.End, QByteArray("\r\n"));
    }

    void cookieAfterTheAcceptLines()
    {
        THeaderInfo info;
        info.Cookie = "id=42; x";
        const THttpRequest request = BuildRequest("/", "h", info, false);
        QCOMPARE(request.Head,
                 QByteArray("GET / HTTP/1.0\r\n"
                            "Host: h\r\n"
                            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
                            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
                            "Cookie: id=42; x\r\n"
                            "Content-type: application/x-www-form-urlencoded\r\n"));
    }

    void viaProxyTheWholeUrl()
    {
        // The URL goes into the request line unchanged, while Host still carries the bare name
        // from the second argument.
        const THttpRequest request = BuildRequest("http://h/p", "h", THeaderInfo{}, true);
        QVERIFY(request.Head.startsWith("GET http://h/p HTTP/1.0\r\n"
                                        "Proxy-Connection: Keep-Alive\r\n"
                                        "Host: h\r\n"));
    }

    void otherFieldsBetweenAcceptAndContentType()
    {
        THeaderInfo info;
        info.LocalProgram = "prog";
        info.LocalMailAddress = "me@example.org";
        info.Referer = "http://r/";
        info.UserId = "user";
        // User and password are joined by a colon and sent as Base64: user:pw becomes
        // dXNlcjpwdw==.
        info.Password = "pw";
        const THttpRequest request = BuildRequest("/", "h", info, false);
        QVERIFY(request.Head.endsWith(
            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
            "User-Agent: prog\r\n"
            "From: me@example.org\r\n"
            "Referer: http://r/\r\n"
            "Authorization: Basic dXNlcjpwdw==\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"));
    }
};

QTEST_APPLESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
