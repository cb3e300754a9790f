#include "ping/ip_misc.h"

#include "platform/hostlookup.h"
#include "platform/winsock.h"

#include <vector>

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

THostAddrLookup::THostAddrLookup(const QString &name) : FAddress(winsock::INADDR_NONE_VALUE)
{
    const QByteArray text = name.toLocal8Bit();
    // An empty name, or one with a NUL in it (the C calls would cut it short
    // into another host's name), has no address; the lookup tells so.
    if (!text.isEmpty() && !text.contains('\0')) {
        if (const std::uint32_t dotted = winsock::inet_addr(text.constData()); dotted != winsock::INADDR_NONE_VALUE) {
            FAddress = dotted;
        } else {
            FLookup = std::make_unique<THostLookup>(text.toStdString());
            if (!FLookup->Finished()) {
                connect(FLookup.get(), &THostLookup::Done, this, [this] {
                    const std::vector<std::uint32_t> addresses = FLookup->Addresses();
                    if (!addresses.empty())
                        FAddress = addresses.front();
                    FFinished = true;
                    emit Done();
                });
                return;
            }
        }
    }
    FFinished = true;
}

THostAddrLookup::~THostAddrLookup() = default;

std::unique_ptr<THostAddrLookup> ResolveHostAddr(const QString &name)
{
    return std::make_unique<THostAddrLookup>(name);
}
