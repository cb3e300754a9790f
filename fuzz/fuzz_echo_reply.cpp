// The raw-socket way's reading of any datagram the raw ICMP socket can
// deliver (every ICMP datagram the host gets), IP header first: the echo
// reply the wire format finds in it, what the helper hands on and what the
// engine takes as an answer.
#include "fuzz/fuzzcheck.h"
#include "icmphelper/rules.h"
#include "icmpwire/icmpwire.h"
#include "ping/icmp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Bytes 0-1: the engine's identifier; 2-5: not read (they were the clock,
// before round trips came from the steady clock; the corpus keeps its
// layout); the rest: the datagram.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 6)
        return 0;
    const auto identifier = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    // A buffer of exactly the datagram's size, so a read past it is seen.
    const std::vector<std::uint8_t> datagram(data + 6, data + size);

    const std::optional<icmpwire::TEchoReplyView> reply = icmpwire::FindEchoReply(datagram);
    if (reply) {
        // The header as its first byte says, and the whole message after it.
        FUZZ_CHECK(datagram[0] >> 4 == 4 && reply->IpHeaderLength == (datagram[0] & 0x0Fu) * 4);
        FUZZ_CHECK(reply->IpHeaderLength >= 20 && reply->Message.size() >= 8);
        FUZZ_CHECK(reply->Message.data() == datagram.data() + reply->IpHeaderLength &&
                   reply->Message.size() == datagram.size() - reply->IpHeaderLength);
        FUZZ_CHECK(reply->Message[0] == 0);
    }
    const std::optional<std::uint16_t> handedOn = icmphelper::EchoReplyIdentifier(datagram);

    const std::optional<TEchoAnswer> answer = CheckEchoReply(datagram, identifier);
    if (!answer)
        return 0;
    FUZZ_CHECK(datagram.size() >= 32);
    FUZZ_CHECK(datagram[0] == 0x45);
    FUZZ_CHECK(datagram[20] == 0);
    FUZZ_CHECK((datagram[24] | datagram[25] << 8) == identifier);
    FUZZ_CHECK(answer->Stamp < 3'600'000);
    std::int32_t source;
    std::memcpy(&source, &datagram[12], sizeof source);
    FUZZ_CHECK(answer->Source == source);
    FUZZ_CHECK(answer->Sequence == (datagram[26] | datagram[27] << 8));
    // Every answer the engine takes, the helper hands on to it.
    FUZZ_CHECK(handedOn && std::memcmp(&*handedOn, &datagram[24], 2) == 0);
    return 0;
}
