#include "NMHTTP.h"

#include "Exception.h"

TNMHTTP::TNMHTTP(QObject *owner) : QObject(owner) {}

void TNMHTTP::Get(const QString &) { throw Exception(QStringLiteral("Null Externe Adresse")); }
