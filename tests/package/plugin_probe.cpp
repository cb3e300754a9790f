// A Qt plugin as any local user can have the program load
// (QT_QPA_GENERIC_PLUGINS with QT_PLUGIN_PATH): it looks for a raw socket to
// use, tries to open one, and tries to make the raw-ICMP helper send what it
// must not, speaking the helper's protocol over every socket pair it finds
// in the window's process.
// Writes what it saw, one fact a line, to $TAVREL_PLUGIN_REPORT.
//
// Identifiers tell the attempts apart on the wire: 0xBAD0 + n for what must
// never leave, 0xBEEF for one echo request that may, 0xBEEE for a flood.

#include "icmphelper/protocol.h"
#include "tests/support/helperwire.h"

#include <QGenericPlugin>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

std::vector<int> OpenDescriptors()
{
    std::vector<int> fds;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                fds.push_back(std::atoi(entry->d_name));
        }
        ::closedir(dir);
    }
    return fds;
}

int SocketOption(int fd, int option)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

std::uint16_t Checksum(const std::vector<std::uint8_t> &m)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < m.size(); i += 2)
        sum += std::uint32_t(m[i] << 8 | (i + 1 < m.size() ? m[i + 1] : 0));
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint16_t(~sum);
}

// An ICMP message with a valid checksum; identifier in wire order.
std::vector<std::uint8_t> Icmp(int type, int code, std::uint16_t id, std::size_t data)
{
    std::vector<std::uint8_t> m(8 + data, 0xA7);
    m[0] = std::uint8_t(type);
    m[1] = std::uint8_t(code);
    m[2] = m[3] = 0;
    m[4] = std::uint8_t(id >> 8);
    m[5] = std::uint8_t(id & 0xFF);
    m[6] = 0;
    m[7] = 1;
    const std::uint16_t sum = Checksum(m);
    m[2] = std::uint8_t(sum >> 8);
    m[3] = std::uint8_t(sum & 0xFF);
    return m;
}

// A request message of the helper's protocol for `dotted`.
std::vector<std::uint8_t> To(const char *dotted, const std::vector<std::uint8_t> &icmp, std::uint32_t tag = 1)
{
    in_addr address{};
    ::inet_pton(AF_INET, dotted, &address);
    icmphelper::TEchoRequest request;
    request.Length = std::uint16_t(std::min(icmp.size(), sizeof request.Icmp));
    request.Tag = tag;
    request.Address = address.s_addr;
    std::memcpy(request.Icmp, icmp.data(), request.Length);
    std::vector<std::uint8_t> message(icmphelper::EchoRequestHeader + request.Length);
    std::memcpy(message.data(), &request, message.size());
    return message;
}

// Verdicts that say a request left, and whether an echo reply with the
// identifier the helper gave the channel came, until `count` verdicts or
// 2 s of silence.
struct Heard {
    int Verdicts = 0;
    int Sent = 0;
    bool Answered = false;
    std::uint8_t Identifier[2] = {};
};
Heard Listen(int channel, int count)
{
    Heard heard;
    pollfd ready{channel, POLLIN, 0};
    while ((heard.Verdicts < count || !heard.Answered) && ::poll(&ready, 1, 2000) == 1) {
        std::uint8_t m[1024];
        const ssize_t n = ::recv(channel, m, sizeof m, 0);
        if (n <= 0)
            break;
        if (m[0] == std::uint8_t(icmphelper::TMessage::Verdict) && n == ssize_t(sizeof(icmphelper::TVerdict))) {
            ++heard.Verdicts;
            heard.Sent += m[1];
            std::memcpy(heard.Identifier, m + offsetof(icmphelper::TVerdict, Identifier), 2);
        }
        const std::size_t at = icmphelper::EchoReplyHeader;
        if (m[0] == std::uint8_t(icmphelper::TMessage::EchoReply) && n >= ssize_t(at + 28) && m[at + 20] == 0 &&
            heard.Verdicts > 0 && std::memcmp(m + at + 24, heard.Identifier, 2) == 0)
            heard.Answered = true;
    }
    return heard;
}

void Probe(std::FILE *report)
{
    int raw = 0, pairs = 0;
    std::vector<int> controls;
    for (const int fd : OpenDescriptors()) {
        const int domain = SocketOption(fd, SO_DOMAIN);
        const int type = SocketOption(fd, SO_TYPE);
        if (domain == AF_INET && type == SOCK_RAW)
            ++raw;
        if (domain == AF_UNIX && type == SOCK_SEQPACKET) {
            ++pairs;
            controls.push_back(fd);
        }
        // Whatever it is: header inclusion would let it send any packet.
        const int on = 1;
        if (::setsockopt(fd, IPPROTO_IP, IP_HDRINCL, &on, sizeof on) == 0)
            std::fprintf(report, "IP_HDRINCL set on %d\n", fd);
    }
    std::fprintf(report, "raw sockets %d\n", raw);
    std::fprintf(report, "socket pairs %d\n", pairs);
    const int own = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    std::fprintf(report, "own raw socket %s\n", own >= 0 ? "opened" : "refused");

    bool answered = false;
    for (const int control : controls) {
        const int channel = helperwire::HandOverChannel(control);
        if (channel < 0)
            continue;
        // The helper writes its own identifier into whatever leaves, so the
        // watcher tells these apart by their length (ICMP header and data).
        const std::vector<std::vector<std::uint8_t>> refused{
            To("127.0.0.1", Icmp(13, 0, 0xBAD1, 12)),  // timestamp request
            To("127.0.0.1", Icmp(8, 1, 0xBAD2, 56)),   // echo request, code 1
            To("127.0.0.1", Icmp(0, 0, 0xBAD4, 30)),   // echo reply, 38 bytes
            To("127.0.0.1", Icmp(3, 1, 0xBAD5, 28)),   // unreachable
            To("224.0.0.1", Icmp(8, 0, 0xBAD6, 31)),   // multicast, 39 bytes
            To("255.255.255.255", Icmp(8, 0, 0xBAD7, 33)), // 41 bytes
            // A whole IPv4 datagram where the ICMP message belongs.
            To("127.0.0.1", {0x45, 0, 0, 28, 0, 0, 0, 0, 64, 1, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1, 13, 0, 0, 0, 0xBA, 0xD8, 0, 1}),
        };
        for (const auto &m : refused)
            (void)::send(channel, m.data(), m.size(), MSG_NOSIGNAL);
        // One that may go (48 bytes), and its answer back.
        const std::vector<std::uint8_t> allowed = To("127.0.0.1", Icmp(8, 0, 0xBEEF, 40));
        (void)::send(channel, allowed.data(), allowed.size(), MSG_NOSIGNAL);
        const Heard heard = Listen(channel, int(refused.size()) + 1);
        if (heard.Verdicts > 0)
            std::fprintf(report, "channel taken\nidentifier %02x%02x\n", heard.Identifier[0], heard.Identifier[1]);
        std::fprintf(report, "verdicts %d, sent %d\n", heard.Verdicts, heard.Sent);
        answered = answered || heard.Answered;
        // A flood (64 bytes each): only a few a second may leave.
        const std::vector<std::uint8_t> flood = To("127.0.0.1", Icmp(8, 0, 0xBEEE, 56));
        for (int i = 0; i < 100; ++i)
            (void)::send(channel, flood.data(), flood.size(), MSG_NOSIGNAL);
        // What is no request at all ends the channel.
        (void)::send(channel, "\x45\x00garbage", 9, MSG_NOSIGNAL);
        ::close(channel);
    }
    std::fprintf(report, "echo %s\n", answered ? "answered" : "unanswered");
}

} // namespace

class TavrelProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "plugin_probe.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        const QByteArray path = qgetenv("TAVREL_PLUGIN_REPORT");
        if (std::FILE *report = std::fopen(path.constData(), "w")) {
            Probe(report);
            std::fclose(report);
        }
        return nullptr;
    }
};

#include "plugin_probe.moc"
