/*
 * Sends ICMP echo requests through a Linux ping socket and turns what comes back into a status and
 * a reply record. A handle from IcmpCreateFile is the socket itself, and each IcmpSendEcho on it
 * checks its arguments, sets the options, empties the socket's queues, sends, then polls until an
 * answer matches or the deadline passes. ReceiveOne gathers a datagram or queued error,
 * MatchPingSocketRead decides whether it concerns this request, and WriteEchoReply fills the
 * caller's buffer. Options and queues belong to the socket, so one handle serves one request at a
 * time. Failure reasons are kept per thread, sequence numbers per process.
 */
#include "platform/icmpdll.h"

#include "icmpwire/icmpwire.h"
#include "platform/unix/pingreply.h"
#include "platform/sockethandle.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace icmpdll {
namespace {

using Clock = std::chrono::steady_clock;

using icmpwire::EchoHeaderSize;
// Room for the IP_TTL and IP_RECVERR control messages (the latter with the
// offender's address).
constexpr std::size_t ControlSize = 256;

// Successful calls leave this untouched, so it means something only right after a call that
// failed.
thread_local DWORD lastError = IP_SUCCESS;
// Sequence numbers of this process's requests; the kernel sets the
// identifier of a ping socket itself.
std::atomic<std::uint16_t> nextSequence{1};

DWORD Fail(DWORD status)
{
    lastError = status;
    return 0;
}

// Covers only errors that sendto() reports at once; errors from routers or the target arrive later
// through the error queue and get their status in MatchPingSocketRead.
DWORD StatusOfSendError(int error)
{
    switch (error) {
    case ENETUNREACH: return IP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH: return IP_DEST_HOST_UNREACHABLE;
    case EMSGSIZE: return IP_PACKET_TOO_BIG;
    case ENOBUFS:
    case ENOMEM: return IP_NO_RESOURCES;
    case EACCES: // a broadcast address
    case EINVAL: return IP_BAD_DESTINATION;
    default: return IP_GENERAL_FAILURE;
    }
}

// Throws away answers and errors left over from earlier requests that
// timed out, so that they cannot be taken for this one's.
void DrainStale(int fd)
{
    std::uint8_t scrap[64];
    // The count bounds the work if messages keep arriving while the queue is emptied. Messages
    // longer than the scrap buffer are cut off, which does no harm as they are discarded.
    for (int i = 0; i < 4096 && ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_ERRQUEUE) >= 0; ++i) {
    }
    for (int i = 0; i < 4096 && ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) >= 0; ++i) {
    }
}

// All three options are set for each request, even without `options`, because the socket would
// otherwise keep those of the previous one. The kernel refuses a time-to-live of 0, so the caller
// then reports IP_BAD_OPTION.
bool SetOptions(int fd, const IP_OPTION_INFORMATION *options)
{
    const int ttl = options != nullptr ? options->Ttl : -1; // -1: the system's default
    const int tos = options != nullptr ? options->Tos : 0;
    const int pmtu = options != nullptr && (options->Flags & IP_FLAG_DF) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    return ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0 &&
           ::setsockopt(fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos) == 0 &&
           ::setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu) == 0;
}

// Receives one datagram, or one queued error, without waiting.
bool ReceiveOne(int fd, bool errorQueue, std::vector<std::uint8_t> &buffer, std::uint8_t *control,
                TPingSocketRead &out)
{
    sockaddr_in from{};
    iovec part{buffer.data(), buffer.size()};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = ControlSize;
    // For a queued error the data read is the request it concerns, while the error itself comes in
    // the control messages.
    const ssize_t n = ::recvmsg(fd, &header, MSG_DONTWAIT | (errorQueue ? MSG_ERRQUEUE : 0));
    if (n < 0)
        return false;
    // `out` is reset only once something was read; after a failure it is as the caller left it.
    // Its Message points into `buffer`, so the next read into that buffer overwrites it.
    out = TPingSocketRead{};
    out.Message = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n));
    out.From = from.sin_addr.s_addr;
    out.FromErrorQueue = errorQueue;
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != IPPROTO_IP)
            continue;
        if (c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            std::memcpy(&out.Ttl, CMSG_DATA(c), sizeof(int));
        } else if (c->cmsg_type == IP_RECVERR && c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err))) {
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            TQueuedError queued;
            // Any other origin is a local error, such as EMSGSIZE for a packet over the path's
            // limit; its meaning then lies in Errno rather than in type and code.
            queued.FromIcmp = error.ee_origin == SO_EE_ORIGIN_ICMP;
            queued.Type = error.ee_type;
            queued.Code = error.ee_code;
            queued.Errno = static_cast<int>(error.ee_errno);
            // The offender's address follows the description, when it came.
            if (c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in))) {
                sockaddr_in offender;
                std::memcpy(&offender, CMSG_DATA(c) + sizeof(sock_extended_err), sizeof offender);
                if (offender.sin_family == AF_INET)
                    queued.Offender = offender.sin_addr.s_addr;
            }
            out.Error = queued;
        }
    }
    return true;
}

} // namespace

// Opening a socket and setting its options is the whole test; nothing is sent.
bool IcmpLibraryAvailable()
{
    const HANDLE probe = IcmpCreateFile();
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    IcmpCloseHandle(probe);
    return true;
}

HANDLE IcmpCreateFile()
{
    TSocketHandle handle(winsock::FdSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)));
    // ICMP errors about our requests arrive on the error queue; the answer's
    // time-to-live comes with each datagram.
    const int on = 1;
    if (!handle.Valid() || ::setsockopt(handle.Fd(), IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0 ||
        ::setsockopt(handle.Fd(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0) {
        lastError = IP_GENERAL_FAILURE;
        return INVALID_HANDLE_VALUE;
    }
    // Ownership passes to the caller here, who must end it with IcmpCloseHandle.
    return handle.Release();
}

BOOL IcmpCloseHandle(HANDLE icmpHandle)
{
    const int fd = winsock::SocketFd(icmpHandle);
    if (fd < 0 || ::close(fd) != 0) {
        lastError = IP_GENERAL_FAILURE;
        return 0;
    }
    return 1;
}

DWORD IcmpSendEcho(HANDLE icmpHandle, IPAddr destination, const void *requestData, WORD requestSize,
                   const IP_OPTION_INFORMATION *requestOptions, void *replyBuffer, DWORD replySize,
                   DWORD timeout)
{
    const int fd = winsock::SocketFd(icmpHandle);
    if (fd < 0)
        return Fail(IP_GENERAL_FAILURE);
    if (requestData == nullptr && requestSize > 0)
        return Fail(IP_BAD_REQ);
    // The record takes 28 bytes and the header 8, so a request with 32 data bytes needs a buffer
    // of at least 68.
    if (replyBuffer == nullptr || replySize < sizeof(ICMP_ECHO_REPLY) + requestSize + EchoHeaderSize)
        return Fail(IP_BUF_TOO_SMALL);
    if (requestOptions != nullptr && (requestOptions->OptionsSize != 0 || requestOptions->OptionsData != 0))
        return Fail(IP_BAD_OPTION);
    if (!SetOptions(fd, requestOptions))
        return Fail(IP_BAD_OPTION);

    // This must come before sending: afterwards it could throw away this request's own answer.
    DrainStale(fd);

    // Identifier and checksum are filled in by the kernel.
    const std::uint16_t sequence = nextSequence.fetch_add(1);
    std::vector<std::uint8_t> request(EchoHeaderSize + requestSize, 0);
    request[icmpwire::TypeAt] = icmpwire::EchoRequest;
    qToBigEndian(sequence, &request[icmpwire::SequenceAt]);
    if (requestSize > 0)
        std::memcpy(request.data() + EchoHeaderSize, requestData, requestSize);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    // Taken before sendto(), so the round trip and the deadline both include the time spent
    // sending.
    const Clock::time_point sent = Clock::now();
    if (::sendto(fd, request.data(), request.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to) < 0)
        return Fail(StatusOfSendError(errno));

    const Clock::time_point deadline = sent + std::chrono::milliseconds(timeout);
    // An echo reply is as long as its request, so this size holds it whole. The matched answer's
    // data points in here until WriteEchoReply copies it.
    std::vector<std::uint8_t> buffer(request.size());
    alignas(cmsghdr) std::uint8_t control[ControlSize];
    for (;;) {
        // Rounding up avoids spinning through the last fraction of a millisecond: with 0.3 ms left
        // poll() waits 1 ms instead of 0. The remaining time is worked out anew on each pass, so
        // unrelated messages don't extend the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd waiting{fd, POLLIN, 0};
        // The lower bound matters because a negative timeout would make poll() wait forever; the
        // upper one is the largest int. A timeout of 0 still looks once at what has arrived.
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<long long>(0, std::min<long long>(left, 0x7FFFFFFF))));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Fail(ready == 0 ? IP_REQ_TIMED_OUT : IP_GENERAL_FAILURE);

        TPingSocketRead got;
        std::optional<TPingSocketAnswer> answer;
        // poll() reports POLLERR without being asked. The error queue is read first, and a
        // datagram is tried in the same pass if that queue gave nothing.
        if ((waiting.revents & POLLERR) && ReceiveOne(fd, true, buffer, control, got))
            answer = MatchPingSocketRead(got, sequence, destination);
        else if ((waiting.revents & POLLIN) && ReceiveOne(fd, false, buffer, control, got))
            answer = MatchPingSocketRead(got, sequence, destination);
        if (!answer) {
            // An error flag with nothing queued (the queue was full) would
            // keep poll() returning at once: take it off.
            if ((waiting.revents & POLLERR) && !got.Error) {
                int pending = 0;
                socklen_t length = sizeof pending;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
            }
            continue;
        }
        // Cut down to whole milliseconds, so an answer after 0.8 ms reports 0.
        const auto roundTrip = static_cast<DWORD>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        WriteEchoReply(*answer, roundTrip, requestSize, replyBuffer, replySize);
        // An ICMP error about the request also returns 1; the caller must read the record's Status
        // to tell it from an answer.
        return 1;
    }
}

DWORD GetLastError() { return lastError; }

} // namespace icmpdll
