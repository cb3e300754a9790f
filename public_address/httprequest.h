#pragma once

#include <QByteArray>

// Optional request fields. This program leaves them all empty; only Cookie
// is ever filled, by a redirect that sets one.
struct THeaderInfo {
    QByteArray LocalMailAddress; // "From"
    QByteArray LocalProgram;     // "User-Agent"
    QByteArray Cookie;           // "Cookie"
    QByteArray Referer;          // "Referer"
    QByteArray UserId;           // "Authorization", with Password
    QByteArray Password;
};

// A GET request as it goes on the wire: the request line and the header
// lines in one write, the closing empty line in a second.
struct THttpRequest {
    QByteArray Head;
    QByteArray End;
};

// `target` is the path, or the whole URL when a proxy is used.
THttpRequest BuildRequest(const QByteArray &target, const QByteArray &host,
                          const THeaderInfo &info, bool viaProxy);
