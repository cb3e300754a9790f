/*
 * Decides what follows from a status code, and turns a redirect target into the next URL.
 */
#include "public_address/httpstatus.h"

#include "public_address/httperrors.h"

#include <algorithm>

TStatusAction StatusAction(int status)
{
    return status == 300 || status == 301 || status == 302 ? TStatusAction::Redirect
                                                            : TStatusAction::Done;
}

bool KeepsCookie(int status) { return status >= 300 && status <= 398; }

bool HasControlCharacters(const QByteArray &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as controls without
        // this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

QByteArray RedirectUrl(const QByteArray &target, const QByteArray &host)
{
    if (HasControlCharacters(target))
        throw Exception(HttpMessage::BadRedirectTarget);
    if (target.isEmpty())
        return {};
    // "page.html" gets the scheme and current host put in front; "/page.html" contains a slash and
    // is returned unchanged.
    if (!target.contains('/'))
        return "http://" + host + "/" + target;
    return target;
}
