/*
 * Assembles a GET request as text, line by line, writing an optional header only when its field in
 * the header info is non-empty. Values are copied in unchanged, so a line break inside one would
 * start a new header line.
 */
#include "public_address/httprequest.h"

namespace {

void AddLine(QByteArray &text, const QByteArray &line)
{
    text += line;
    text += "\r\n";
}

} // namespace

THttpRequest BuildRequest(const QByteArray &target, const QByteArray &host,
                          const THeaderInfo &info, bool viaProxy)
{
    THttpRequest request;
    QByteArray &head = request.Head;
    AddLine(head, "GET " + target + " HTTP/1.0");
    if (viaProxy)
        AddLine(head, "Proxy-Connection: Keep-Alive");
    AddLine(head, "Host: " + host);
    AddLine(head, "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff");
    AddLine(head, "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript");
    if (!info.LocalProgram.isEmpty())
        AddLine(head, "User-Agent: " + info.LocalProgram);
    if (!info.LocalMailAddress.isEmpty())
        AddLine(head, "From: " + info.LocalMailAddress);
    if (!info.Referer.isEmpty())
        AddLine(head, "Referer: " + info.Referer);
    // The user id alone decides: "a" with password "b" encodes "a:b" as "YTpi", while a password
    // without a user id is not sent.
    if (!info.UserId.isEmpty())
        AddLine(head, "Authorization: Basic " + (info.UserId + ':' + info.Password).toBase64());
    if (!info.Cookie.isEmpty())
        AddLine(head, "Cookie: " + info.Cookie);
    AddLine(head, "Content-type: application/x-www-form-urlencoded");
    // Until this empty line follows Head, the server sees an unfinished header block.
    request.End = "\r\n";
    return request;
}
