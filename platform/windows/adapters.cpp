#include "platform/adapters.h"

#include <windows.h>

#include <nb30.h>

#include <cstring>

namespace platform {
namespace {

// NCBASTAT answers with the adapter's status followed by its name table; 30
// names is the most a NetBIOS adapter holds.
struct AdapterStatusBuffer {
    ADAPTER_STATUS Status;
    NAME_BUFFER Names[30];
};

} // namespace

// NetBIOS lists its adapter numbers (LANAs); the first one is reset and
// asked for its status, which carries its hardware address. One address
// at most; nothing on any failure (no NetBIOS, no LANA, a command that
// fails).
std::vector<HardwareAddress> AdapterAddresses()
{
    LANA_ENUM lanas{};
    NCB enumerate{};
    enumerate.ncb_command = NCBENUM;
    enumerate.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    enumerate.ncb_length = sizeof lanas;
    if (Netbios(&enumerate) != NRC_GOODRET || lanas.length == 0)
        return {};
    const UCHAR lana = lanas.lana[0];

    NCB reset{};
    reset.ncb_command = NCBRESET;
    reset.ncb_lana_num = lana;
    if (Netbios(&reset) != NRC_GOODRET)
        return {};

    // "*" padded with blanks: the local adapter's own status.
    AdapterStatusBuffer status{};
    NCB ask{};
    ask.ncb_command = NCBASTAT;
    ask.ncb_lana_num = lana;
    std::memset(ask.ncb_callname, ' ', NCBNAMSZ);
    ask.ncb_callname[0] = '*';
    ask.ncb_buffer = reinterpret_cast<PUCHAR>(&status);
    ask.ncb_length = sizeof status;
    if (Netbios(&ask) != NRC_GOODRET)
        return {};

    HardwareAddress address{};
    static_assert(sizeof status.Status.adapter_address == std::tuple_size_v<HardwareAddress>);
    std::memcpy(address.data(), status.Status.adapter_address, address.size());
    return {address};
}

} // namespace platform
