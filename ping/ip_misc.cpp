#include "ping/ip_misc.h"

#include "platform/hostentry.h"

#include <exception>

bool SocketsStarted = false;

void StartupSockets()
{
    SocketsStarted = false;
    winsock::WSADATA data;
    const int result = winsock::WSAStartup(0x0101, &data);
    // Any other failure still counts as started, and gets its clean-up.
    SocketsStarted = result != WSAEINVAL && result != WSASYSNOTREADY &&
                     result != WSAVERNOTSUPPORTED;
}

void CleanupSockets()
{
    if (!SocketsStarted)
        return;
    winsock::WSACancelBlockingCall();
    winsock::WSACleanup();
}

std::uint32_t ResolveHostAddr(const QString &name)
{
    constexpr std::uint32_t None = winsock::INADDR_NONE_VALUE;
    if (name.isEmpty())
        return None;
    try {
        const QByteArray text = name.toLocal8Bit();
        // A name with a NUL in it would be cut short by the C calls below
        // and become another host's name.
        if (text.contains('\0'))
            return None;
        const std::uint32_t dotted = winsock::inet_addr(text.constData());
        if (dotted != None)
            return dotted;
        const std::vector<std::uint32_t> addresses =
            winsock::HostEntryAddresses(winsock::gethostbyname(text.constData()));
        return addresses.empty() ? None : addresses.front();
    } catch (const std::exception &) {
        return None;
    }
}
