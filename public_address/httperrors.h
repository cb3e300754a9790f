#pragma once

#include "platform/Exception.h"

#include <QString>

// The HTTP client's errors. URL errors and the bounds of a response are
// raised as the run time's Exception; socket-level failures as ESockError.

// Socket-level failure: resolving, connecting, sending, receiving.
class ESockError : public Exception
{
public:
    using Exception::Exception;
    // "<number>:<description>", or "Unbekannte Fehlernummer <number>".
    explicit ESockError(int wsaError);
};

// The client's description of a Winsock error number, as ESockError shows it.
QString SockErrorText(int wsaError);

// The client's messages.
namespace HttpMessage {
inline const QString EmptyUrl = QStringLiteral("Leere URL");
inline const QString SecureNotSupported = QStringLiteral("HTTP Secure Socket is not supported");
inline const QString NoAddress = QStringLiteral("Null Externe Adresse");
inline const QString ConnectFailed = QStringLiteral("Verbindung fehlgeschlagen");
inline const QString AlreadyConnected = QStringLiteral("Bereits verbunden");
inline const QString UnknownError = QStringLiteral("Unbekannte Fehlernummer ");
inline const QString StartupFailed =
    QStringLiteral("Die Initialisierung der Windows-Sockets ist fehlgeschlagen");
// Our own bounds and checks.
inline const QString BadPort = QStringLiteral("Ungültige Portnummer");
inline const QString TooManyRedirects = QStringLiteral("Zu viele Weiterleitungen");
inline const QString BadRedirectTarget = QStringLiteral("Ungültiges Weiterleitungsziel");
inline const QString BadCookie = QStringLiteral("Ungültiges Cookie");
inline const QString HeaderLineTooLong = QStringLiteral("Kopfzeile der Antwort zu lang");
inline const QString HeaderTooLarge = QStringLiteral("Kopf der Antwort zu groß");
inline const QString BodyTooLarge = QStringLiteral("Antwort zu groß");
} // namespace HttpMessage
