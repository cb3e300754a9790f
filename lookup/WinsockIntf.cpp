/*
 * Carries socket calls through one replaceable object to the functions of namespace winsock.
 * WinsockIntfInitialization has to run before GWinsockIntf is used, since the pointer is null
 * until then and again after WinsockIntfFinalization. The constructor starts the library and keeps
 * what it reported; the methods hand arguments and results on unchanged, so checking for failure
 * is left to the caller.
 */
#include "lookup/WinsockIntf.h"

#include "lookup/SocketErrorText.h"

#include <cstring>

namespace ws = winsock;

std::shared_ptr<TWinsockIntfBase> GWinsockIntf;

TWinsockIntf11::TWinsockIntf11()
{
    ws::WSADATA data;
    // 0x0101 asks for version 1.1, one byte each for major and minor. A throw here leaves no
    // object behind.
    if (ws::WSAStartup(0x0101, &data) != 0)
        throw Exception(QStringLiteral("Winsock Initialization Error."));
    // The length is bounded by the array, so a description without a terminating NUL is not read
    // past its end.
    Description = QString::fromLocal8Bit(
        data.szDescription, static_cast<qsizetype>(::strnlen(data.szDescription, sizeof data.szDescription)));
    MaxSockets = data.iMaxSockets;
    MaxDatagramSize = data.iMaxUdpDg;
}

int TWinsockIntf11::Connect(SOCKET s, const sockaddr *name, int namelen)
{
    return ws::connect(s, name, namelen);
}

// The entry belongs to the library and a later lookup may overwrite it: copy what is needed and
// never free it.
TWinsockIntf11::HOSTENT *TWinsockIntf11::GetHostByAddr(const char *addr, int len, int type)
{
    return ws::gethostbyaddr(addr, len, type);
}

std::uint16_t TWinsockIntf11::HToNS(std::uint16_t hostshort) { return ws::htons(hostshort); }
std::uint16_t TWinsockIntf11::NToHS(std::uint16_t netshort) { return ws::ntohs(netshort); }
// Text that is no address gives all one bits, which is also the value of 255.255.255.255.
std::uint32_t TWinsockIntf11::InetAddr(const char *cp) { return ws::inet_addr(cp); }
int TWinsockIntf11::GetHostName(char *name, int len) { return ws::gethostname(name, len); }

TWinsockIntf11::HOSTENT *TWinsockIntf11::GetHostByName(const char *name)
{
    return ws::gethostbyname(name);
}

// The leading :: picks the free function; without it the method would call itself.
QString TWinsockIntf11::SocketErrorText(std::int32_t AErr) { return ::SocketErrorText(AErr); }
int TWinsockIntf11::LastError() { return ws::WSAGetLastError(); }

int TWinsockIntf11::Recv(SOCKET s, char *buf, int len, int flags)
{
    return ws::recv(s, buf, len, flags);
}

int TWinsockIntf11::RecvFrom(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
    return ws::recvfrom(s, buf, len, flags, from, fromlen);
}

// The sets are changed in place to hold just the ready sockets, so a loop must refill them before
// each call.
int TWinsockIntf11::Select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                           const timeval *timeout)
{
    return ws::select(nfds, readfds, writefds, exceptfds, timeout);
}

int TWinsockIntf11::Send(SOCKET s, const char *buf, int len, int flags)
{
    return ws::send(s, buf, len, flags);
}

int TWinsockIntf11::SendTo(SOCKET s, const char *buf, int len, int flags, const sockaddr *to,
                           int tolen)
{
    return ws::sendto(s, buf, len, flags, to, tolen);
}

int TWinsockIntf11::SetSockOpt(SOCKET s, int level, int optname, const char *optval, int optlen)
{
    return ws::setsockopt(s, level, optname, optval, optlen);
}

// The text lies in the library's own buffer, which a later call may overwrite.
char *TWinsockIntf11::InetNToA(in_addr inaddr) { return ws::inet_ntoa(inaddr); }
int TWinsockIntf11::Listen(SOCKET s, int backlog) { return ws::listen(s, backlog); }

TWinsockIntf11::SOCKET TWinsockIntf11::Accept(SOCKET s, sockaddr *addr, int *addrlen)
{
    return ws::accept(s, addr, addrlen);
}

int TWinsockIntf11::Bind(SOCKET s, const sockaddr *name, int namelen)
{
    return ws::bind(s, name, namelen);
}

int TWinsockIntf11::CloseSocket(SOCKET s) { return ws::closesocket(s); }

TWinsockIntf11::SOCKET TWinsockIntf11::Socket(int af, int type, int protocol)
{
    return ws::socket(af, type, protocol);
}

// A list received through result is released with FreeAddrInfo, not with delete or free.
int TWinsockIntf11::GetAddrInfo(const char *node, const char *service, const addrinfo *hints,
                                addrinfo **result)
{
    return ws::getaddrinfo(node, service, hints, result);
}

void TWinsockIntf11::FreeAddrInfo(addrinfo *list) { ws::freeaddrinfo(list); }

int TWinsockIntf11::GetNameInfo(const sockaddr *address, int length, char *host, int hostlen, char *serv,
                                int servlen, int flags)
{
    return ws::getnameinfo(address, length, host, hostlen, serv, servlen, flags);
}

// The object is built before the pointer changes, so a failed start leaves GWinsockIntf as it was.
void WinsockIntfInitialization() { GWinsockIntf = std::make_unique<TWinsockIntf11>(); }

// The library's start-up is left in force: the process is ending anyway.
void WinsockIntfFinalization() { GWinsockIntf.reset(); }
