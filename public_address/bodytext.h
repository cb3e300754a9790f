#pragma once

#include <QByteArray>
#include <QString>

// A response body as text for the window's controls: each byte becomes the
// character of the same number (Latin-1), so no byte is lost or merged and
// the text has exactly as many characters as the body has bytes.
QString BodyText(const QByteArray &body);
