/*
 * Decodes no UTF-8: the bytes C3 A4 give two characters.
 */
#include "public_address/bodytext.h"

QString BodyText(const QByteArray &body) { return QString::fromLatin1(body); }
