// The STUN Binding response reader: what a server (or anyone who can reach
// our port) sends back. It never reads outside the datagram, and an address
// comes only from a Binding success response to our own request.
#include "fuzz/fuzzcheck.h"
#include "public_address/stunmessage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The id the seeds answer to.
constexpr TStunTransactionId Id = {'T', 'a', 'v', 'r', 'e', 'l', '-', 'f', 'u', 'z', 'z', '!'};

// The address as the message carries it in some address attribute, plain
// or XOR-ed with the magic cookie.
bool Carried(const std::uint8_t *data, std::size_t size, quint32 address)
{
    std::uint8_t plain[4];
    std::memcpy(plain, &address, 4);
    const std::uint8_t xored[4] = {std::uint8_t(plain[0] ^ 0x21), std::uint8_t(plain[1] ^ 0x12),
                                   std::uint8_t(plain[2] ^ 0xA4), std::uint8_t(plain[3] ^ 0x42)};
    for (std::size_t at = 20; at + 12 <= size; ++at) {
        const bool isXor = data[at] == 0x00 && data[at + 1] == 0x20;
        const bool isPlain = data[at] == 0x00 && data[at + 1] == 0x01;
        if ((isXor && std::memcmp(data + at + 8, xored, 4) == 0) ||
            (isPlain && std::memcmp(data + at + 8, plain, 4) == 0))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<quint32> address = StunMappedAddress(data, size, Id);
    if (!address)
        return 0;
    FUZZ_CHECK(size >= StunHeaderSize && size <= StunMaxDatagram && size % 4 == 0);
    FUZZ_CHECK(data[0] == 0x01 && data[1] == 0x01);
    FUZZ_CHECK(std::size_t(data[2] << 8 | data[3]) == size - StunHeaderSize);
    FUZZ_CHECK(std::memcmp(data + 4, "\x21\x12\xA4\x42", 4) == 0);
    FUZZ_CHECK(std::memcmp(data + 8, Id.data(), Id.size()) == 0);
    FUZZ_CHECK(Carried(data, size, *address));
    // The same bytes answer no one else's request, and cut short they are
    // no message at all.
    TStunTransactionId other = Id;
    other[11] ^= 1;
    FUZZ_CHECK(!StunMappedAddress(data, size, other));
    FUZZ_CHECK(!StunMappedAddress(data, size - 4, Id));
    return 0;
}
