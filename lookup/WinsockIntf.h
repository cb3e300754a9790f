#pragma once

// The socket library behind one object: the name and address lookups reach
// it only through GWinsockIntf. Also the exceptions those lookups raise.

#include "platform/Exception.h"
#include "platform/winsock.h"

#include <QString>

#include <cstdint>
#include <memory>

// The socket library's operations, in a fixed order. Each forwards to the
// library function of the same meaning; failures are told by the result and
// LastError(), never by an exception.
class TWinsockIntfBase
{
public:
    using SOCKET = winsock::SOCKET;
    using HOSTENT = winsock::HOSTENT;

    TWinsockIntfBase() = default;
    virtual ~TWinsockIntfBase() = default;
    TWinsockIntfBase(const TWinsockIntfBase &) = delete;
    TWinsockIntfBase &operator=(const TWinsockIntfBase &) = delete;

    virtual int Connect(SOCKET s, const sockaddr *name, int namelen) = 0;
    virtual HOSTENT *GetHostByAddr(const char *addr, int len, int type) = 0;
    virtual std::uint16_t HToNS(std::uint16_t hostshort) = 0;
    virtual std::uint16_t NToHS(std::uint16_t netshort) = 0;
    virtual std::uint32_t InetAddr(const char *cp) = 0;
    virtual int GetHostName(char *name, int len) = 0;
    virtual HOSTENT *GetHostByName(const char *name) = 0;
    virtual QString SocketErrorText(std::int32_t AErr) = 0;
    virtual int LastError() = 0;
    virtual int Recv(SOCKET s, char *buf, int len, int flags) = 0;
    virtual int RecvFrom(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen) = 0;
    virtual int Select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                       const timeval *timeout) = 0;
    virtual int Send(SOCKET s, const char *buf, int len, int flags) = 0;
    virtual int SendTo(SOCKET s, const char *buf, int len, int flags, const sockaddr *to,
                       int tolen) = 0;
    virtual int SetSockOpt(SOCKET s, int level, int optname, const char *optval, int optlen) = 0;
    virtual char *InetNToA(in_addr inaddr) = 0;
    virtual int Listen(SOCKET s, int backlog) = 0;
    virtual SOCKET Accept(SOCKET s, sockaddr *addr, int *addrlen) = 0;
    virtual int Bind(SOCKET s, const sockaddr *name, int namelen) = 0;
    virtual int CloseSocket(SOCKET s) = 0;
    virtual SOCKET Socket(int af, int type, int protocol) = 0;
    // For IPv6: the result is 0 or a Winsock number, never LastError().
    virtual int GetAddrInfo(const char *node, const char *service, const addrinfo *hints,
                            addrinfo **result) = 0;
    virtual void FreeAddrInfo(addrinfo *list) = 0;
    virtual int GetNameInfo(const sockaddr *address, int length, char *host, int hostlen, char *serv,
                            int servlen, int flags) = 0;

    // What the library's start-up reported.
    QString Description;
    std::int32_t MaxSockets = 0;
    std::int32_t MaxDatagramSize = 0;
};

// Windows Sockets 1.1. Construction starts the library and raises
// Exception("Winsock Initialization Error.") when it will not start.
class TWinsockIntf11 : public TWinsockIntfBase
{
public:
    TWinsockIntf11();

    int Connect(SOCKET s, const sockaddr *name, int namelen) override;
    HOSTENT *GetHostByAddr(const char *addr, int len, int type) override;
    std::uint16_t HToNS(std::uint16_t hostshort) override;
    std::uint16_t NToHS(std::uint16_t netshort) override;
    std::uint32_t InetAddr(const char *cp) override;
    int GetHostName(char *name, int len) override;
    HOSTENT *GetHostByName(const char *name) override;
    QString SocketErrorText(std::int32_t AErr) override;
    int LastError() override;
    int Recv(SOCKET s, char *buf, int len, int flags) override;
    int RecvFrom(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen) override;
    int Select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
               const timeval *timeout) override;
    int Send(SOCKET s, const char *buf, int len, int flags) override;
    int SendTo(SOCKET s, const char *buf, int len, int flags, const sockaddr *to,
               int tolen) override;
    int SetSockOpt(SOCKET s, int level, int optname, const char *optval, int optlen) override;
    char *InetNToA(in_addr inaddr) override;
    int Listen(SOCKET s, int backlog) override;
    SOCKET Accept(SOCKET s, sockaddr *addr, int *addrlen) override;
    int Bind(SOCKET s, const sockaddr *name, int namelen) override;
    int CloseSocket(SOCKET s) override;
    SOCKET Socket(int af, int type, int protocol) override;
    int GetAddrInfo(const char *node, const char *service, const addrinfo *hints, addrinfo **result) override;
    void FreeAddrInfo(addrinfo *list) override;
    int GetNameInfo(const sockaddr *address, int length, char *host, int hostlen, char *serv, int servlen,
                    int flags) override;
};

// The one instance, from the unit's start-up step to its exit step. Tests
// may put a stand-in of their own here for a while. Shared, because a
// lookup still waiting on its own thread keeps the instance it asked.
extern std::shared_ptr<TWinsockIntfBase> GWinsockIntf;

// The unit's start-up and exit steps: create GWinsockIntf (raising when the
// library will not start) and release it. The release makes no clean-up
// call to the library.
void WinsockIntfInitialization();
void WinsockIntfFinalization();

// Common base of the socket lookups' exceptions; never raised itself.
class EWinshoeException : public Exception
{
public:
    using Exception::Exception;
};

// A socket call failed with ErrorNumber, a number the caller did not expect.
class EWinshoeSocketError : public EWinshoeException
{
public:
    EWinshoeSocketError(const QString &message, std::int32_t errorNumber)
        : EWinshoeException(message), ErrorNumber(errorNumber)
    {
    }

    std::int32_t ErrorNumber;
};

class EWinshoeInvalidSocket : public EWinshoeException
{
public:
    EWinshoeInvalidSocket() : EWinshoeException(QStringLiteral("Cannot allocate socket.")) {}
};
