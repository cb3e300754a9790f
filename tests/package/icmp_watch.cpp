// Logs every ICMP datagram this network namespace receives, as root:
//   icmp_watch LOG SECONDS
// LOG gets "ready" once listening, then per datagram
//   "<type> <code> <identifier, 4 hex digits as on the wire> <ICMP length>"
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const int s = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    std::FILE *log = std::fopen(argv[1], "w");
    if (s < 0 || log == nullptr)
        return 1;
    std::fputs("ready\n", log);
    std::fflush(log);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{s, POLLIN, 0};
        if (::poll(&ready, 1, 100) != 1)
            continue;
        unsigned char d[65536];
        const ssize_t n = ::recv(s, d, sizeof d, 0);
        const ssize_t header = n > 0 ? (d[0] & 0x0F) * 4 : 0;
        if (n < header + 8)
            continue;
        const unsigned char *m = d + header;
        std::fprintf(log, "%d %d %02x%02x %zd\n", m[0], m[1], m[4], m[5], n - header);
        std::fflush(log);
    }
    return 0;
}
