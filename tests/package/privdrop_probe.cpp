// Run from a copy of a program file, as a normal user or as root:
//   probe HELPER
// reports what the process holds after the window's first steps (giving up
// what the kernel raised at its start, starting the raw-ICMP helper
// HELPER), whether it can open a raw socket itself, and whether channels
// to the helper work (an echo to 127.0.0.1 answered).

#include "icmphelper/protocol.h"
#include "platform/unix/rawicmphelper.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

std::string StatusLine(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return "?";
}

// Sends an echo request to 127.0.0.1 on `channel` and waits up to 2 s for
// its verdict and its reply.
bool EchoAnswered(int channel)
{
    std::array<std::uint8_t, 16> icmp{8, 0, 0, 0, 0x7A, 0x55, 0, 1};
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < icmp.size(); i += 2)
        sum += std::uint32_t(icmp[i] << 8 | icmp[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    icmp[2] = std::uint8_t(~sum >> 8);
    icmp[3] = std::uint8_t(~sum & 0xFF);
    icmphelper::TEchoRequest request;
    request.Length = icmp.size();
    request.Tag = 1;
    request.Address = htonl(INADDR_LOOPBACK);
    std::memcpy(request.Icmp, icmp.data(), icmp.size());
    const std::size_t size = icmphelper::EchoRequestHeader + icmp.size();
    if (::send(channel, &request, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
        return false;
    // The request left with the identifier its verdict names (the
    // helper's, not the 7A55 written above); the answer carries that one.
    std::optional<std::array<std::uint8_t, 2>> identifier;
    pollfd ready{channel, POLLIN, 0};
    while (::poll(&ready, 1, 2000) > 0) {
        std::array<std::uint8_t, 1024> m{};
        const ssize_t n = ::recv(channel, m.data(), m.size(), 0);
        if (n <= 0)
            return false;
        if (m[0] == std::uint8_t(icmphelper::TMessage::Verdict) && n == ssize_t(sizeof(icmphelper::TVerdict))) {
            const std::size_t at = offsetof(icmphelper::TVerdict, Identifier);
            identifier = std::array<std::uint8_t, 2>{m[at], m[at + 1]};
        }
        const std::size_t at = icmphelper::EchoReplyHeader;
        if (m[0] == std::uint8_t(icmphelper::TMessage::EchoReply) && n >= ssize_t(at + 28) && identifier &&
            m[at + 24] == (*identifier)[0] && m[at + 25] == (*identifier)[1])
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    rawicmp::DropRaisedPrivileges();
    rawicmp::StartHelper(argv[1]);
    const std::optional<bool> helper = rawicmp::OptionTest();
    std::printf("helper %s\n", !helper ? "none" : *helper ? "option test passed" : "option test failed");
    for (const char *set : {"CapEff", "CapPrm", "CapInh", "CapAmb"})
        std::printf("%s %s\n", set, StatusLine(set).c_str());

    // What the kernel itself still allows.
    const int packet = ::socket(AF_PACKET, SOCK_RAW, 0);
    std::printf("packet socket %s\n", packet >= 0 ? "opened" : "refused");
    const int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    std::printf("raw socket %s\n", raw >= 0 ? "opened" : "refused");

    int opened = 0;
    bool answered = false;
    for (int i = 0; i < 3; ++i) {
        const int channel = rawicmp::OpenChannel();
        if (channel < 0)
            continue;
        ++opened;
        if (i == 0)
            answered = EchoAnswered(channel);
    }
    std::printf("raw channels %d\necho %s\n", opened, answered ? "answered" : "unanswered");
    rawicmp::StopHelper();
    return 0;
}
