#pragma once

#include "tests/support/formfixture.h"
#include "tests/support/netns.h"

#include <QByteArray>
#include <QTest>

#include <cstdio>
#include <memory>

// The host name the tests build in as the public-address service, as a
// distribution may (the program itself has none built in).
inline constexpr char TestServiceHost[] = "ip.tavrel.test";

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
                        TestServiceHost + " " + OtherHost + "\n");
    }

    netns::Peer Peer;
    bool Ready = false;
};

inline QByteArray ServiceUrl() { return QByteArray("http://") + TestServiceHost + "/hcounter/ip.php"; }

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
    return ExpectedRequest("/hcounter/ip.php", TestServiceHost, cookie);
}

