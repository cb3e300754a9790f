// The raw-socket way's reply check: any datagram the raw ICMP socket can
// deliver (every ICMP datagram the host gets), IP header first.
#include "fuzz/fuzzcheck.h"
#include "ping/icmp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Bytes 0-1: the engine's identifier; 2-5: the clock, ms into the hour (cut
// to the hour); the rest: the datagram.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 6)
        return 0;
    const auto identifier = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    std::uint32_t clock;
    std::memcpy(&clock, data + 2, sizeof clock);
    const auto now = static_cast<std::int32_t>(clock % 3'600'000);
    // A buffer of exactly the datagram's size, so a read past it is seen.
    const std::vector<std::uint8_t> datagram(data + 6, data + size);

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
    const std::int32_t roundtime = RoundTripSince(answer->Stamp, now);
    FUZZ_CHECK(roundtime >= 0 && roundtime < 3'600'000);
    return 0;
}
