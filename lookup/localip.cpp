#include "localip.h"

#include "winsock.h"

#include <array>
#include <cstring>

namespace ws = winsock;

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
    } else if (index >= 0 && entry->h_addr_list != nullptr) {
        for (int i = 0; entry->h_addr_list[i] != nullptr; ++i) {
            if (i == index) {
                in_addr address{};
                std::memcpy(&address, entry->h_addr_list[i], sizeof address);
                result = QString::fromLatin1(ws::inet_ntoa(address));
                break;
            }
        }
    }

    ws::WSACleanup();
    return result;
}
