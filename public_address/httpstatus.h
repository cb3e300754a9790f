#pragma once

#include <QByteArray>

// What a response's status code means for the fetch.
enum class TStatusAction {
    Done,     // the fetch has ended with this response (errors and 299, 303-399 too)
    Redirect, // ask again at the redirect target (300, 301, 302)
};

TStatusAction StatusAction(int status);

// Whether the response's cookie is kept for the requests that follow.
bool KeepsCookie(int status);

// Bytes that must never reach a request line or header line of ours:
// the C0 controls (CR, LF, NUL, ...) and DEL.
bool HasControlCharacters(const QByteArray &text);

// The URL to ask next for a redirect target, given the current host: a
// target without any "/" names a page on the same host; an empty target
// gives an empty URL. Raises Exception for a target with control characters.
QByteArray RedirectUrl(const QByteArray &target, const QByteArray &host);
