// Started from a copy that carries cap_net_raw, as a normal user: reports
// what the process holds after the program's first step, whether it can
// open a raw socket itself, and whether the raw ICMP sockets socket() gives
// (channels to the helper) work (echo to 127.0.0.1 answered).

#include "privileges.h"
#include "winsock.h"

#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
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

std::uint16_t Checksum(const unsigned char *data, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Sends an echo request to 127.0.0.1 and waits up to 2 s for any ICMP
// datagram carrying our identifier.
bool EchoAnswered(winsock::SOCKET s)
{
    std::array<unsigned char, 16> request{8, 0, 0, 0, 0x7A, 0x55, 0, 1};
    const std::uint16_t sum = Checksum(request.data(), request.size());
    request[2] = static_cast<unsigned char>(sum >> 8);
    request[3] = static_cast<unsigned char>(sum & 0xFF);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = static_cast<int>(s);
    if (winsock::sendto(s, reinterpret_cast<const char *>(request.data()), int(request.size()), 0,
                        reinterpret_cast<sockaddr *>(&to), sizeof to) < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 2000) > 0) {
        std::array<unsigned char, 1500> reply{};
        const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
        if (n >= 28 && reply[24] == 0x7A && reply[25] == 0x55)
            return true;
    }
    return false;
}

} // namespace

int main()
{
    winsock::StartRawIcmpHelperAndDropCapabilities();
    const std::optional<bool> helper = winsock::RawIcmpOptionTest();
    std::printf("helper %s\n", !helper ? "none" : *helper ? "option test passed" : "option test failed");
    for (const char *set : {"CapEff", "CapPrm", "CapInh", "CapAmb"})
        std::printf("%s %s\n", set, StatusLine(set).c_str());

    // What the kernel itself still allows.
    const int packet = ::socket(AF_PACKET, SOCK_RAW, 0);
    std::printf("packet socket %s\n", packet >= 0 ? "opened" : "refused");
    const int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    std::printf("raw socket %s\n", raw >= 0 ? "opened" : "refused");

    winsock::WSADATA data{};
    winsock::WSAStartup(0x0101, &data);
    int opened = 0;
    bool answered = false;
    for (int i = 0; i < 3; ++i) {
        const winsock::SOCKET s = winsock::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (s == winsock::INVALID_SOCKET)
            continue;
        ++opened;
        if (i == 0)
            answered = EchoAnswered(s);
    }
    std::printf("raw sockets %d\necho %s\n", opened, answered ? "answered" : "unanswered");
    winsock::WSACleanup();
    return 0;
}
