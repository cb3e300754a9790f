#include "lookup/localip.h"

#include "platform/hostlookup.h"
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

// The own name's addresses, read on the lookup's thread. Debian and Ubuntu
// map the own name to 127.0.1.1 in /etc/hosts. Where the resolver knows
// nothing but loopback, the interfaces' own addresses answer, as the
// adapters' addresses do on Windows.
THostAnswer ResolveOwnName(const THostQuery &query)
{
    THostAnswer answer = ResolveWithSocketLibrary(query);
    if (!answer.IPv4.empty() && std::all_of(answer.IPv4.begin(), answer.IPv4.end(), IsLoopback)) {
        if (auto own = platform::OwnIPv4Addresses(); !own.empty())
            answer.IPv4 = std::move(own);
    }
    return answer;
}

} // namespace

TLocalIPLookup::TLocalIPLookup(int index) : FIndex(index)
{
    ws::WSADATA data;
    if (ws::WSAStartup(0x0101, &data) != 0) {
        // No clean-up for a start-up that failed.
        FFinished = true;
        return;
    }
    FStarted = true;

    // When the query fails the buffer stays an empty, terminated name, which
    // simply does not resolve; nothing past its 101 bytes is ever read.
    std::array<char, 101> name{};
    if (ws::gethostname(name.data(), static_cast<int>(name.size())) != 0)
        name.fill('\0');
    name.back() = '\0';
    if (name[0] == '\0') {
        Finish(QStringLiteral("127.0.0.1"));
        return;
    }

    FLookup = std::make_unique<THostLookup>(THostQuery::ByName(name.data()), ResolveOwnName);
    if (FLookup->Finished()) {
        Answered();
        return;
    }
    connect(FLookup.get(), &THostLookup::Done, this, [this] {
        Answered();
        emit Done();
    });
}

TLocalIPLookup::~TLocalIPLookup()
{
    if (FStarted)
        ws::WSACleanup();
}

void TLocalIPLookup::Answered()
{
    const THostAnswer &answer = FLookup->Answer();
    if (!answer.Found) {
        Finish(QStringLiteral("127.0.0.1"));
        return;
    }
    QString result;
    if (FIndex >= 0 && static_cast<std::size_t>(FIndex) < answer.IPv4.size()) {
        in_addr address{};
        address.s_addr = answer.IPv4[static_cast<std::size_t>(FIndex)];
        result = QString::fromLatin1(ws::inet_ntoa(address));
    }
    Finish(result);
}

void TLocalIPLookup::Finish(QString result)
{
    FResult = std::move(result);
    FFinished = true;
    if (FStarted) {
        ws::WSACleanup();
        FStarted = false;
    }
}
