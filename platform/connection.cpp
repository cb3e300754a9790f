#include "connection.h"

#include "sockethandle.h"

#include <QCoreApplication>
#include <QThread>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

template <typename T>
T ReadAt(const std::uint8_t *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Calls visit(type, payload, payloadLength) for each attribute in a block of
// netlink attributes; stops at the first one that does not fit.
template <typename Visit>
void ForEachAttribute(const std::uint8_t *data, std::size_t length, Visit visit)
{
    std::size_t offset = 0;
    while (offset + sizeof(rtattr) <= length) {
        const auto attribute = ReadAt<rtattr>(data + offset);
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > length - offset)
            return;
        const std::size_t header = Align4(sizeof(rtattr));
        if (attribute.rta_len >= header)
            visit(attribute.rta_type, data + offset + header, attribute.rta_len - header);
        offset += Align4(attribute.rta_len);
    }
}

struct Tables {
    std::set<int> usableLinks;          // up, with carrier, not the loopback
    std::vector<int> defaultRouteLinks; // where IPv4 default routes leave
};

void ReadLink(const std::uint8_t *body, std::size_t length, Tables &tables)
{
    if (length < sizeof(ifinfomsg))
        return;
    const auto link = ReadAt<ifinfomsg>(body);
    const unsigned wanted = IFF_UP | IFF_RUNNING;
    if ((link.ifi_flags & wanted) == wanted && (link.ifi_flags & IFF_LOOPBACK) == 0)
        tables.usableLinks.insert(link.ifi_index);
}

void ReadRoute(const std::uint8_t *body, std::size_t length, Tables &tables)
{
    if (length < sizeof(rtmsg))
        return;
    const auto route = ReadAt<rtmsg>(body);
    if (route.rtm_family != AF_INET || route.rtm_dst_len != 0 || route.rtm_type != RTN_UNICAST)
        return;
    std::uint32_t table = route.rtm_table;
    std::vector<int> links;
    const std::size_t start = Align4(sizeof(rtmsg));
    if (length < start)
        return;
    ForEachAttribute(body + start, length - start,
                     [&](unsigned short type, const std::uint8_t *data, std::size_t size) {
                         if (type == RTA_TABLE && size >= sizeof(std::uint32_t)) {
                             table = ReadAt<std::uint32_t>(data);
                         } else if (type == RTA_OIF && size >= sizeof(std::uint32_t)) {
                             links.push_back(static_cast<int>(ReadAt<std::uint32_t>(data)));
                         } else if (type == RTA_MULTIPATH) {
                             std::size_t offset = 0;
                             while (offset + sizeof(rtnexthop) <= size) {
                                 const auto hop = ReadAt<rtnexthop>(data + offset);
                                 if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > size - offset)
                                     break;
                                 links.push_back(hop.rtnh_ifindex);
                                 offset += Align4(hop.rtnh_len);
                             }
                         }
                     });
    // The local table holds the computer's own addresses, never a way out.
    if (table == RT_TABLE_LOCAL)
        return;
    tables.defaultRouteLinks.insert(tables.defaultRouteLinks.end(), links.begin(), links.end());
}

// Sends one dump request and reads its answer; false on any failure.
bool Dump(int fd, std::uint16_t type, std::uint32_t sequence, Tables &tables)
{
    struct Request {
        nlmsghdr header;
        union {
            ifinfomsg link;
            rtmsg route;
        } body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    if (type == RTM_GETROUTE)
        request.body.route.rtm_family = AF_INET;
    else
        request.body.link.ifi_family = AF_UNSPEC;
    if (::send(fd, &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request))
        return false;

    // The kernel fills each part of a dump up to the reader's buffer size,
    // at most 32 KiB; twice that can never be cut short.
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0 || static_cast<std::size_t>(received) > buffer.size())
            return false;
        const auto length = static_cast<std::size_t>(received);
        std::size_t offset = 0;
        while (offset + sizeof(nlmsghdr) <= length) {
            const auto header = ReadAt<nlmsghdr>(buffer.data() + offset);
            if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > length - offset)
                return false;
            if (header.nlmsg_seq == sequence) {
                if (header.nlmsg_type == NLMSG_DONE)
                    return true;
                if (header.nlmsg_type == NLMSG_ERROR)
                    return false;
                const std::size_t bodyStart = Align4(sizeof(nlmsghdr));
                if (header.nlmsg_len >= bodyStart) {
                    const std::uint8_t *body = buffer.data() + offset + bodyStart;
                    const std::size_t bodyLength = header.nlmsg_len - bodyStart;
                    if (header.nlmsg_type == RTM_NEWLINK)
                        ReadLink(body, bodyLength, tables);
                    else if (header.nlmsg_type == RTM_NEWROUTE)
                        ReadRoute(body, bodyLength, tables);
                }
            }
            offset += Align4(header.nlmsg_len);
        }
    }
}

TSocketHandle OpenRouteSocket(std::uint32_t groups, int extraType)
{
    TSocketHandle fd(winsock::FdSocket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | extraType, NETLINK_ROUTE)));
    if (!fd.Valid())
        return fd;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (::bind(fd.Fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return {};
    return fd;
}

// Reads links and routes afresh: is there a usable default route? No
// answer when the tables cannot be read.
std::optional<bool> ReadTables()
{
    TSocketHandle fd = OpenRouteSocket(0, 0);
    if (!fd.Valid())
        return std::nullopt;
    // Never wait long for the kernel's answer.
    timeval timeout{1, 0};
    ::setsockopt(fd.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Tables tables;
    if (!Dump(fd.Fd(), RTM_GETLINK, 1, tables) || !Dump(fd.Fd(), RTM_GETROUTE, 2, tables))
        return std::nullopt;
    for (const int link : tables.defaultRouteLinks) {
        if (tables.usableLinks.count(link) != 0)
            return true;
    }
    return false;
}

// Waits on a thread of its own for the kernel's announcements of route and
// link changes and marks the answer stale at each. Not a socket notifier of
// the event loop: the window's loop polls every 10 ms while it idles, and on
// a virtual machine each further descriptor in that poll costs measurably.
class AnnouncementListener
{
public:
    AnnouncementListener() = default;
    AnnouncementListener(const AnnouncementListener &) = delete;
    AnnouncementListener &operator=(const AnnouncementListener &) = delete;
    ~AnnouncementListener() { Stop(); }

    // Opens the listener and starts its thread; false if either fails.
    bool Start()
    {
        Stop();
        FListener = OpenRouteSocket(RTMGRP_LINK | RTMGRP_IPV4_ROUTE, SOCK_NONBLOCK);
        FStop = TSocketHandle(winsock::FdSocket(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)));
        if (!FListener.Valid() || !FStop.Valid())
            return false;
        FBroken.store(false, std::memory_order_relaxed);
        // Listening started before the first read, so no change is missed.
        FStale.store(true, std::memory_order_relaxed);
        // Signals are for the other threads: this one only waits.
        sigset_t all, previous;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        try {
            FThread = std::thread(&AnnouncementListener::Run, this);
            ::pthread_setname_np(FThread.native_handle(), "route watch");
        } catch (const std::system_error &) {
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return FThread.joinable();
    }

    // Until the listener broke (it is started again then).
    bool Listening() const { return FThread.joinable() && !FBroken.load(std::memory_order_relaxed); }

    // Whether an announcement came since the last call.
    [[gnu::hot]] bool TakeStale()
    {
        return FStale.load(std::memory_order_relaxed) && FStale.exchange(false, std::memory_order_acquire);
    }

    void MarkStale() { FStale.store(true, std::memory_order_relaxed); }

private:
    void Stop()
    {
        if (FThread.joinable()) {
            // An eventfd takes the write: its count is far from overflowing.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(FStop.Fd(), &one, sizeof one);
            FThread.join();
        }
        FListener.Close();
        FStop.Close();
    }

    // Runs on the thread: sleeps until the kernel announces something or Stop
    // asks it to end. Allocates nothing.
    void Run() noexcept
    {
        pollfd waits[2] = {{FListener.Fd(), POLLIN, 0}, {FStop.Fd(), POLLIN, 0}};
        for (;;) {
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (waits[1].revents != 0)
                return;
            if (!Drain())
                break;
            FStale.store(true, std::memory_order_release);
        }
        FBroken.store(true, std::memory_order_relaxed);
        FStale.store(true, std::memory_order_release);
    }

    // Empties the listener; false if it broke.
    bool Drain() noexcept
    {
        std::uint8_t sink[256];
        for (;;) {
            const ssize_t received = ::recv(FListener.Fd(), sink, sizeof sink, MSG_DONTWAIT);
            if (received >= 0 || errno == EINTR || errno == ENOBUFS) // ENOBUFS: some were lost
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

    TSocketHandle FListener;
    TSocketHandle FStop; // an eventfd: written to end the thread
    std::atomic<bool> FStale{true};
    std::atomic<bool> FBroken{false};
    std::thread FThread;
};

// Remembers the answer and reads the tables again only after the kernel
// announced a change of routes or links: between changes a question costs
// no system call at all. A change is seen at the first question after the
// listener's thread took the announcement in, which it does as soon as the
// kernel wakes it, long before the next 10 ms tick.
class ConnectionWatch : public QObject
{
public:
    // The watch, on the thread it lives on (the application's), while it
    // lives; null on every other thread.
    static inline thread_local ConnectionWatch *OfThisThread = nullptr;

    explicit ConnectionWatch(QObject *parent) : QObject(parent)
    {
        OfThisThread = this;
        FListener.Start();
    }
    ~ConnectionWatch() override { OfThisThread = nullptr; }

    [[gnu::hot]] bool Connected()
    {
        // A listener that broke is opened again at the next question.
        if (!FListener.Listening() && !FListener.Start())
            return false;
        if (FListener.TakeStale()) {
            // A read that failed is tried again at the next question.
            const std::optional<bool> read = ReadTables();
            if (!read.has_value())
                FListener.MarkStale();
            FConnected = read.value_or(false);
        }
        return FConnected;
    }

private:
    AnnouncementListener FListener;
    bool FConnected = false;
};

} // namespace

bool ReadInternetConnected() { return ReadTables().value_or(false); }

[[gnu::hot]] bool InternetConnected()
{
    // The watch lives with the application object, on its thread; without
    // one there is nothing to deliver the announcements, so every question
    // reads the tables. The status bar asks every 10 ms: once the watch is
    // there, asking costs one look at a pointer of this thread.
    if (ConnectionWatch *watch = ConnectionWatch::OfThisThread)
        return watch->Connected();
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread())
        return ReadInternetConnected();
    return (new ConnectionWatch(application))->Connected();
}

} // namespace platform
