// Test helper run inside a peer namespace (or the test's own) with
// CAP_NET_RAW:
//   icmp_peer answer LOG DELAY_MS [EVERY [COPIES]]
//                                   log each echo request; answer it after
//                                   DELAY_MS unless DELAY_MS is negative;
//                                   with EVERY, answer only the first request
//                                   and each EVERY-th after it; with COPIES,
//                                   send each answer that many times
//   icmp_peer send TO HEX           send HEX as a whole IPv4 datagram (the
//                                   kernel fills in length and checksum)
// LOG gets "ready" once listening, then per request:
//   "<source> <ttl> <hex of the ICMP message>"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint16_t Checksum(const std::uint8_t *data, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | (i + 1 < length ? data[i + 1] : 0));
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::string Hex(const std::uint8_t *data, std::size_t length)
{
    std::string text;
    char two[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        text += two;
    }
    return text;
}

int Answer(const char *logPath, int delayMs, int every, int copies)
{
    const int s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    FILE *log = std::fopen(logPath, "w");
    if (s < 0 || log == nullptr)
        return 2;
    std::fprintf(log, "ready\n");
    std::fflush(log);
    std::vector<std::uint8_t> buffer(70000);
    long requests = 0;
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(s, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 20)
            continue;
        const std::size_t header = (buffer[0] & 0x0F) * 4u;
        if (static_cast<std::size_t>(n) < header + 8 || buffer[header] != 8)
            continue;
        std::uint8_t *icmp = buffer.data() + header;
        const std::size_t length = static_cast<std::size_t>(n) - header;
        std::fprintf(log, "%s %d %s\n", inet_ntoa(from.sin_addr), buffer[8], Hex(icmp, length).c_str());
        std::fflush(log);
        if (delayMs < 0 || requests++ % every != 0)
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        icmp[0] = 0;
        icmp[2] = icmp[3] = 0;
        const std::uint16_t sum = Checksum(icmp, length);
        icmp[2] = static_cast<std::uint8_t>(sum >> 8);
        icmp[3] = static_cast<std::uint8_t>(sum);
        for (int i = 0; i < copies; ++i)
            sendto(s, icmp, length, 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
    }
}

int Send(const char *to, const char *hex)
{
    std::vector<std::uint8_t> datagram;
    for (const char *p = hex; p[0] != '\0' && p[1] != '\0'; p += 2)
        datagram.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    const int s = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (s < 0 || inet_aton(to, &address.sin_addr) == 0)
        return 2;
    const ssize_t n = sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&address), sizeof address);
    if (n < 0)
        std::perror("sendto");
    return n == static_cast<ssize_t>(datagram.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "answer") == 0)
        return Answer(argv[2], std::atoi(argv[3]), argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1,
                      argc == 6 ? std::max(1, std::atoi(argv[5])) : 1);
    if (argc == 4 && std::strcmp(argv[1], "send") == 0)
        return Send(argv[2], argv[3]);
    std::fprintf(stderr, "usage: icmp_peer answer LOG DELAY_MS [EVERY [COPIES]] | send TO HEX\n");
    return 2;
}
