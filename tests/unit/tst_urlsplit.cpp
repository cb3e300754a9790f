/*
 * Checks how SplitUrl takes a URL apart and what it does with the host and port passed in by
 * reference. They go in with the values of the request before and come out changed where the URL
 * says otherwise, so the rows give the state before and after. The path and the completed URL come
 * back in the result. Bad input ends in an Exception with a set message, and the host passed in is
 * then still the old one.
 */
#include "platform/Exception.h"
#include "public_address/urlsplit.h"

#include <QTest>

// Taking a URL apart: path, scheme port, host part, and what the client
// keeps from the request before.
class TestUrlSplit : public QObject
{
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("hostBefore");
        QTest::addColumn<int>("portBefore");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("urlAfter");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");

        QTest::newRow("service") << QByteArray("http://ip.tavrel.example.org/hcounter/ip.php")
                                 << QByteArray() << 0 << QByteArray("/hcounter/ip.php")
                                 << QByteArray("http://ip.tavrel.example.org/hcounter/ip.php")
                                 << QByteArray("ip.tavrel.example.org") << 80;
        // The missing slash is added to the URL as well as to the path.
        QTest::newRow("no path gets one") << QByteArray("http://a.example") << QByteArray() << 0
                                          << QByteArray("/") << QByteArray("http://a.example/")
                                          << QByteArray("a.example") << 80;
        QTest::newRow("port in host part") << QByteArray("http://a.example:8080/x?y=1") << QByteArray()
                                           << 0 << QByteArray("/x?y=1")
                                           << QByteArray("http://a.example:8080/x?y=1")
                                           << QByteArray("a.example") << 8080;
        // The URL keeps its upper case. The scheme's 80 replaces the 8080 from before, since a URL
        // with a scheme does not inherit the port.
        QTest::newRow("scheme compared without case")
            << QByteArray("HTTP://a.example/") << QByteArray() << 8080 << QByteArray("/")
            << QByteArray("HTTP://a.example/") << QByteArray("a.example") << 80;
        QTest::newRow("gopher") << QByteArray("gopher://g.example/1") << QByteArray() << 0
                                << QByteArray("/1") << QByteArray("gopher://g.example/1")
                                << QByteArray("g.example") << 70;
        QTest::newRow("ftp") << QByteArray("FTP://f.example/pub") << QByteArray() << 0
                             << QByteArray("/pub") << QByteArray("FTP://f.example/pub")
                             << QByteArray("f.example") << 21;
        // An unknown scheme is no error; the 21 from before gives way to 80.
        QTest::newRow("other scheme means 80") << QByteArray("foo://f.example/") << QByteArray()
                                               << 21 << QByteArray("/")
                                               << QByteArray("foo://f.example/")
                                               << QByteArray("f.example") << 80;
        // A leading slash means a path only, so host and port both stay.
        QTest::newRow("path keeps host and port") << QByteArray("/other") << QByteArray("a.example")
                                                  << 8080 << QByteArray("/other")
                                                  << QByteArray("/other") << QByteArray("a.example")
                                                  << 8080;
        // Without a scheme the port is taken over from before even though the host is a new one.
        QTest::newRow("host without scheme") << QByteArray("b.example/p") << QByteArray("a.example")
                                             << 8080 << QByteArray("/p")
                                             << QByteArray("b.example/p") << QByteArray("b.example")
                                             << 8080;
        QTest::newRow("bare name is a host") << QByteArray("b.example") << QByteArray("a.example")
                                             << 81 << QByteArray("/") << QByteArray("b.example/")
                                             << QByteArray("b.example") << 81;
        // "host:port" looks like a scheme too: port 80 first, then the number.
        QTest::newRow("host and port without scheme")
            << QByteArray("b.example:81/p") << QByteArray() << 0 << QByteArray("/p")
            << QByteArray("b.example:81/p") << QByteArray("b.example") << 81;
        // The scheme still sets the port to 80, while the host, having no text in the URL, stays.
        QTest::newRow("empty host part keeps the host")
            << QByteArray("http:///p") << QByteArray("a.example") << 0 << QByteArray("/p")
            << QByteArray("http:///p") << QByteArray("a.example") << 80;
        // The host part lies between the second and the third slash wherever they stand: after x//
        // comes y, and the path begins at the slash before z.
        QTest::newRow("slashes counted over the whole URL")
            << QByteArray("x//y/z/w") << QByteArray("a.example") << 80 << QByteArray("/z/w")
            << QByteArray("x//y/z/w") << QByteArray("y") << 80;
        // Only the path is cut: the slash and 300 letters make 301 characters, of which 256
        // remain, while the URL keeps its full length.
        QTest::newRow("path cut at 256") << QByteArray("http://a.example/" + QByteArray(300, 'p'))
                                         << QByteArray() << 0 << QByteArray("/" + QByteArray(255, 'p'))
                                         << QByteArray("http://a.example/" + QByteArray(300, 'p'))
                                         << QByteArray("a.example") << 80;
        QTest::newRow("highest port") << QByteArray("http://a.example:65535/") << QByteArray() << 0
                                      << QByteArray("/") << QByteArray("http://a.example:65535/")
                                      << QByteArray("a.example") << 65535;
    }
    void split()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, hostBefore);
        QFETCH(int, portBefore);
        // Copies, because SplitUrl writes the new host and port into them.
        QByteArray host = hostBefore;
        int port = portBefore;
        const TUrlParts parts = SplitUrl(url, host, port);
        QTEST(parts.Path, "path");
        QTEST(parts.Url, "urlAfter");
        QTEST(host, "host");
        QTEST(port, "port");
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("url");
        // The literals reach this column through QString::fromUtf8, so the umlauts have to be
        // UTF-8 in the compiled text.
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << "Leere URL";
        QTest::newRow("https") << QByteArray("https://a.example/") << "HTTP Secure Socket is not supported";
        QTest::newRow("HTTPS") << QByteArray("HTTPS://a.example/") << "HTTP Secure Socket is not supported";
        // The character after the 8 is the letter o; a number followed by other text is refused,
        // not read as 8.
        QTest::newRow("port not a number") << QByteArray("http://a.example:8o/") << "Ungültige Portnummer";
        QTest::newRow("port missing") << QByteArray("http://a.example:/") << "Ungültige Portnummer";
        QTest::newRow("port zero") << QByteArray("http://a.example:0/") << "Ungültige Portnummer";
        QTest::newRow("port too big") << QByteArray("http://a.example:65536/") << "Ungültige Portnummer";
        // Too large even for a signed 64-bit integer, so the conversion must not wrap round to a
        // number in range.
        QTest::newRow("port far too big") << QByteArray("http://a.example:99999999999999999999/")
                                          << "Ungültige Portnummer";
        QTest::newRow("second colon") << QByteArray("http://a.example:80:81/") << "Ungültige Portnummer";
        QTest::newRow("signed port") << QByteArray("http://a.example:-80/") << "Ungültige Portnummer";
    }
    void failures()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, message);
        QByteArray host = "before.example";
        int port = 0;
        // QFAIL leaves the function, so the check of the host below is reached only after an
        // Exception was caught.
        try {
            SplitUrl(url, host, port);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
        // The port rows name a.example before the faulty port, yet the old host remains: a caller
        // that catches the exception does not find a half-applied URL in its host.
        QCOMPARE(host, QByteArray("before.example"));
    }
};

QTEST_APPLESS_MAIN(TestUrlSplit)
#include "tst_urlsplit.moc"
