/*
 * Splits a URL by counting slashes and finding colons, without a general URL parser. SplitUrl
 * first settles the path, then takes a default port from the scheme, and last reads the host part,
 * whose explicit port overrides that default. NthSlash finds the borders of these pieces, and
 * PortNumber turns the digits into a checked number or throws.
 */
#include "public_address/urlsplit.h"

#include "public_address/httperrors.h"
#include "public_address/httplimits.h"

namespace {

// Index of the n-th (1-based) '/' in `text`, or -1.
qsizetype NthSlash(const QByteArray &text, int n)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf('/', at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

int PortNumber(const QByteArray &digits)
{
    // Five digits at most keep the value at 99999 or below, so the sum cannot overflow an int
    // before the range check.
    if (digits.isEmpty() || digits.size() > 5)
        throw Exception(HttpMessage::BadPort);
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            throw Exception(HttpMessage::BadPort);
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        throw Exception(HttpMessage::BadPort);
    return value;
}

} // namespace

TUrlParts SplitUrl(const QByteArray &url, QByteArray &host, int &port)
{
    if (url.isEmpty())
        throw Exception(HttpMessage::EmptyUrl);
    if (port == 0)
        port = 80;

    const bool hasDoubleSlash = url.contains("//");
    TUrlParts parts;
    parts.Url = url;
    if (hasDoubleSlash) {
        const qsizetype third = NthSlash(url, 3);
        if (third >= 0)
            parts.Path = url.mid(third);
    } else if (const qsizetype first = url.indexOf('/'); first >= 0) {
        parts.Path = url.mid(first);
    }
    // Only the path is cut to MaxPath; parts.Url keeps its full length.
    parts.Path.truncate(MaxPath);

    if (const qsizetype colon = url.indexOf(':'); colon >= 0) {
        const QByteArray scheme = url.left(colon).toLower();
        if (scheme == "gopher")
            port = 70;
        else if (scheme == "ftp")
            port = 21;
        else if (scheme == "https")
            throw Exception(HttpMessage::SecureNotSupported);
        else
            port = 80;
    }

    QByteArray hostPart;
    if (hasDoubleSlash) {
        const qsizetype second = NthSlash(url, 2);
        const qsizetype third = NthSlash(url, 3);
        hostPart = third >= 0 ? url.mid(second + 1, third - second - 1) : url.mid(second + 1);
    } else if (!url.startsWith('/')) {
        const qsizetype first = url.indexOf('/');
        hostPart = first >= 0 ? url.left(first) : url;
    }
    // Must follow the scheme step: for "example.org:8080/x" that step takes "example.org" as a
    // scheme and sets 80, and 8080 replaces it here.
    if (const qsizetype colon = hostPart.indexOf(':'); colon >= 0) {
        port = PortNumber(hostPart.mid(colon + 1));
        hostPart.truncate(colon);
    }
    // "/index.html" leaves hostPart empty, so the caller's host stays.
    if (!hostPart.isEmpty())
        host = hostPart;

    if (parts.Path.isEmpty()) {
        parts.Path = "/";
        parts.Url += '/';
    }
    return parts;
}
