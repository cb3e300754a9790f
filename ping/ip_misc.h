#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class THostLookup;

// The ping engine's own start-up of the socket library, made once per process.
extern bool SocketsStarted;
void StartupSockets();
void CleanupSockets();

// The ping's lookup of its host: the IPv4 address (network byte order) of a
// host name or dotted address, or 255.255.255.255 on any failure. The name
// is used exactly as given. What needs no resolver (an empty name, one with
// a NUL, the dotted forms inet_addr reads) is answered at once; any other
// name is asked of the system's resolver off the calling thread, and Done()
// tells when the answer is in. Destroying it before then abandons the
// lookup unharmed.
class THostAddrLookup final : public QObject
{
    Q_OBJECT
public:
    explicit THostAddrLookup(const QString &name);
    ~THostAddrLookup() override;

    bool Finished() const { return FFinished; }
    // Meaningful once Finished().
    std::uint32_t Address() const { return FAddress; }

signals:
    // Once, when the answer comes in after the constructor returned.
    void Done();

private:
    std::unique_ptr<THostLookup> FLookup;
    bool FFinished = false;
    std::uint32_t FAddress;
};

// Starts the lookup of `name` (see THostAddrLookup).
std::unique_ptr<THostAddrLookup> ResolveHostAddr(const QString &name);
