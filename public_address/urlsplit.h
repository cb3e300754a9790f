#pragma once

#include <QByteArray>

// Where a request goes, taken apart from its URL. Host and Port are the
// client's own settings: a URL that names no host keeps the previous one,
// and one without a scheme keeps the previous port.
struct TUrlParts {
    QByteArray Url;  // as given, with "/" appended when it had no path
    QByteArray Path; // what follows "GET " on the request line
};

// Splits `url` at the start of a request, updating `host` and `port`.
// Raises Exception for an empty URL ("Leere URL"), the https scheme and a
// port that is no number from 1 to 65535.
TUrlParts SplitUrl(const QByteArray &url, QByteArray &host, int &port);
