// Test helper, run in a peer namespace with CAP_NET_RAW, that sends hand-made
// ICMP datagrams:
//   icmp_forge send TO FILE REPEAT   send each datagram of FILE (one hex
//                                    line each, IPv4 header first) REPEAT
//                                    times over; the kernel fills in the
//                                    header's length and checksum
//   icmp_forge react FILE LOG        for every echo request that arrives,
//                                    send what FILE's lines describe, built
//                                    from that request:
//       reply SEQ_DELTA DATA_BYTES [COUNT]  echo reply, its identifier, its
//                                           sequence plus SEQ_DELTA
//       error TYPE CODE QUOTE_BYTES [OPTIONS]  ICMP error quoting the first
//                                           QUOTE_BYTES of the request's IP
//                                           datagram (OPTIONS 1: its header
//                                           quoted with 4 option bytes)
//       stray TYPE DATA_BYTES               an ICMP message of TYPE with
//                                           another identifier
//     LOG gets "ready" once listening, then "<id> <seq>" per request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Checksum(const Bytes &data)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | (i + 1 < data.size() ? data[i + 1] : 0));
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void SetChecksum(Bytes &icmp)
{
    icmp[2] = icmp[3] = 0;
    const std::uint16_t sum = Checksum(icmp);
    icmp[2] = static_cast<std::uint8_t>(sum >> 8);
    icmp[3] = static_cast<std::uint8_t>(sum);
}

Bytes FromHex(const std::string &hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

int RawSocket()
{
    const int s = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    const int big = 1 << 22;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    return s;
}

// Sends a whole datagram; a full send queue is waited out.
void SendDatagram(int s, const sockaddr_in &to, const Bytes &datagram)
{
    for (int tries = 0; tries < 1000; ++tries) {
        if (sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) >= 0 ||
            errno != ENOBUFS)
            return;
        usleep(100);
    }
}

// An IPv4 header from `from` to `to` for a message of `protocol`.
Bytes IpHeader(std::uint32_t from, std::uint32_t to, std::size_t payload, bool options = false)
{
    Bytes ip = {static_cast<std::uint8_t>(options ? 0x46 : 0x45), 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0};
    const std::size_t total = (options ? 24 : 20) + payload;
    ip[2] = static_cast<std::uint8_t>(total >> 8);
    ip[3] = static_cast<std::uint8_t>(total);
    for (int i = 0; i < 4; ++i)
        ip.push_back(static_cast<std::uint8_t>(from >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        ip.push_back(static_cast<std::uint8_t>(to >> (8 * i)));
    if (options)
        ip.insert(ip.end(), {1, 1, 1, 0});
    return ip;
}

int Send(const char *to, const char *file, int repeat)
{
    std::vector<Bytes> datagrams;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            datagrams.push_back(FromHex(line));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const int s = RawSocket();
    if (s < 0 || inet_aton(to, &address.sin_addr) == 0)
        return 2;
    for (int i = 0; i < repeat; ++i)
        for (const Bytes &datagram : datagrams)
            SendDatagram(s, address, datagram);
    return 0;
}

int React(const char *file, const char *logPath)
{
    std::vector<std::string> script;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            script.push_back(line);
    const int listen = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const int out = RawSocket();
    FILE *log = std::fopen(logPath, "w");
    if (listen < 0 || out < 0 || log == nullptr)
        return 2;
    std::fprintf(log, "ready\n");
    std::fflush(log);
    Bytes buffer(70000);
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(listen, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 20)
            continue;
        const std::size_t header = (buffer[0] & 0x0F) * 4u;
        if (static_cast<std::size_t>(n) < header + 8 || buffer[header] != 8)
            continue;
        const Bytes request(buffer.begin(), buffer.begin() + n);
        std::uint32_t here, there;
        std::memcpy(&there, &request[12], 4); // the requester
        std::memcpy(&here, &request[16], 4);
        const Bytes message(request.begin() + static_cast<long>(header), request.end());
        const std::uint16_t seq = static_cast<std::uint16_t>(message[6] << 8 | message[7]);
        std::fprintf(log, "%d %d\n", message[4] << 8 | message[5], seq);
        std::fflush(log);

        for (const std::string &line : script) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            Bytes icmp;
            int count = 1;
            bool options = false;
            if (kind == "reply") {
                int delta = 0, data = 0;
                words >> delta >> data >> count;
                icmp = Bytes(message.begin(), message.begin() + 8);
                icmp[0] = 0;
                const auto s2 = static_cast<std::uint16_t>(seq + delta);
                icmp[6] = static_cast<std::uint8_t>(s2 >> 8);
                icmp[7] = static_cast<std::uint8_t>(s2);
                for (int i = 0; i < data; ++i)
                    icmp.push_back(8 + static_cast<std::size_t>(i) < message.size() ? message[8 + i] : 0xA7);
            } else if (kind == "error") {
                int type = 3, code = 1, quote = 28, withOptions = 0;
                words >> type >> code >> quote >> withOptions;
                icmp = {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(code), 0, 0, 0, 0, 0, 0};
                // The request as it left the requester, perhaps with options.
                Bytes quoted = IpHeader(there, here, message.size(), withOptions != 0);
                quoted.insert(quoted.end(), message.begin(), message.end());
                quoted.resize(std::min<std::size_t>(quoted.size(), static_cast<std::size_t>(quote)));
                icmp.insert(icmp.end(), quoted.begin(), quoted.end());
            } else if (kind == "stray") {
                int type = 0, data = 0;
                words >> type >> data;
                icmp = {static_cast<std::uint8_t>(type), 0, 0, 0,
                        static_cast<std::uint8_t>(message[4] ^ 0x5A), message[5], message[6], message[7]};
                icmp.resize(8 + static_cast<std::size_t>(data), 0xA7);
            } else {
                continue;
            }
            if (count < 1)
                count = 1;
            SetChecksum(icmp);
            Bytes datagram = IpHeader(here, there, icmp.size(), options);
            datagram.insert(datagram.end(), icmp.begin(), icmp.end());
            for (int i = 0; i < count; ++i)
                SendDatagram(out, from, datagram);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "send") == 0)
        return Send(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "react") == 0)
        return React(argv[2], argv[3]);
    std::fprintf(stderr, "usage: icmp_forge send TO FILE REPEAT | react FILE LOG\n");
    return 2;
}
