#pragma once

#include "Application.h"
#include "fonts.h"
#include "netns.h"
#include "tavrel_settings.h"

#include <QByteArray>
#include <QStyleFactory>
#include <QTest>

#include <cstdio>
#include <memory>

// The public-address service's host name, and a second name, pointing at a
// peer namespace across a veth link; the scripted servers listen there.
struct TServiceNet {
    static constexpr char PeerAddress[] = "10.77.0.2";
    static constexpr char OtherHost[] = "other.tavrel.test";

    TServiceNet()
    {
        Ready = Peer.Link(QStringLiteral("svc0"), QStringLiteral("10.77.0.1/24"), QStringLiteral("svc1"),
                          QStringLiteral("10.77.0.2/24"));
        PointNamesAtPeer();
    }
    static void PointNamesAtPeer()
    {
        netns::SetHosts(QByteArray("127.0.0.1 localhost\n") + PeerAddress + " " +
                        PublicAddressServiceHost + " " + OtherHost + "\n");
    }

    netns::Peer Peer;
    bool Ready = false;
};

inline QByteArray ServiceUrl() { return QByteArray("http://") + PublicAddressServiceHost + "/hcounter/ip.php"; }

// The request bytes for `path` on `host`, as they must arrive.
inline QByteArray ExpectedRequest(const QByteArray &path, const QByteArray &host,
                                  const QByteArray &cookie = {})
{
    QByteArray request = "GET " + path + " HTTP/1.0\r\n" + "Host: " + host + "\r\n" +
                         "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
                         "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n";
    if (!cookie.isEmpty())
        request += "Cookie: " + cookie + "\r\n";
    return request + "Content-type: application/x-www-form-urlencoded\r\n\r\n";
}

inline QByteArray ServiceRequest(const QByteArray &cookie = {})
{
    return ExpectedRequest("/hcounter/ip.php", PublicAddressServiceHost, cookie);
}

// main() for window tests in private namespaces: the program's application
// object, style and fonts; skips (77) without root.
#define TAVREL_NETNS_GUI_TEST_MAIN(TestObject)                                                     \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QString whyNot;                                                                            \
        if (!netns::EnterPrivateNamespaces(&whyNot)) {                                             \
            std::printf("SKIP: %s\n", qPrintable(whyNot));                                         \
            return 77;                                                                             \
        }                                                                                          \
        TApplication app(argc, argv);                                                              \
        if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows")))                      \
            QApplication::setStyle(style);                                                         \
        LoadWindowFonts();                                                                         \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
