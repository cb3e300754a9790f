#include "lookup/localip.h"

#include "platform/hostentry.h"
#include "platform/ownaddresses.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace ws = winsock;

namespace {

// 127.0.0.0/8, for an address in network byte order.
bool IsLoopback(std::uint32_t address)
{
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes[0] == 127;
}

} // namespace

QString GetLocalIP(int index)
{
    QString result;
    ws::WSADATA data;
    if (ws::WSAStartup(0x0101, &data) != 0)
        return result;

    // When the query fails the buffer stays an empty, terminated name, which
    // simply does not resolve; nothing past its 101 bytes is ever read.
    std::array<char, 101> name{};
    if (ws::gethostname(name.data(), static_cast<int>(name.size())) != 0)
        name.fill('\0');
    name.back() = '\0';

    const ws::HOSTENT *entry = name[0] != '\0' ? ws::gethostbyname(name.data()) : nullptr;
    if (entry == nullptr) {
        result = QStringLiteral("127.0.0.1");
    } else {
        std::vector<std::uint32_t> addresses = ws::HostEntryAddresses(entry);
        // Debian and Ubuntu map the own name to 127.0.1.1 in /etc/hosts. Where
        // the resolver knows nothing but loopback, the interfaces' own
        // addresses answer, as the adapters' addresses do on Windows.
        if (!addresses.empty() && std::all_of(addresses.begin(), addresses.end(), IsLoopback)) {
            if (auto own = platform::OwnIPv4Addresses(); !own.empty())
                addresses = std::move(own);
        }
        if (index >= 0 && static_cast<std::size_t>(index) < addresses.size()) {
            in_addr address{};
            address.s_addr = addresses[static_cast<std::size_t>(index)];
            result = QString::fromLatin1(ws::inet_ntoa(address));
        }
    }

    ws::WSACleanup();
    return result;
}
