/*
 * Turns a counter into 16-bit identifiers with a keyed hash. Next() lays the counter out as eight
 * bytes, SipHash24 mixes them with the key through TState, and the low 16 bits of the result
 * become the identifier. Distinct counters can share those 16 bits, so a caller that needs
 * identifiers to differ has to compare them itself.
 */
#include "icmphelper/identifiers.h"

#include <cstring>

namespace icmphelper {
namespace {

// `bits` must stay within 1 to 63, since a shift by 64 is undefined.
constexpr std::uint64_t Rotate(std::uint64_t x, int bits) { return x << bits | x >> (64 - bits); }

std::uint64_t ReadLittle64(const std::uint8_t *p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

struct TState {
    std::uint64_t V0, V1, V2, V3;
    void Round()
    {
        V0 += V1; V1 = Rotate(V1, 13); V1 ^= V0; V0 = Rotate(V0, 32);
        V2 += V3; V3 = Rotate(V3, 16); V3 ^= V2;
        V0 += V3; V3 = Rotate(V3, 21); V3 ^= V0;
        V2 += V1; V1 = Rotate(V1, 17); V1 ^= V2; V2 = Rotate(V2, 32);
    }
    void Absorb(std::uint64_t m, int rounds)
    {
        V3 ^= m;
        for (int i = 0; i < rounds; ++i)
            Round();
        V0 ^= m;
    }
};

} // namespace

std::uint64_t SipHash24(const std::array<std::uint8_t, 16> &key, const std::uint8_t *message, std::size_t length)
{
    const std::uint64_t k0 = ReadLittle64(key.data());
    const std::uint64_t k1 = ReadLittle64(key.data() + 8);
    TState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8)
        s.Absorb(ReadLittle64(message + i), 2);
    // The last 0 to 7 bytes, with the length's low byte on top.
    std::uint64_t last = static_cast<std::uint64_t>(length & 0xFF) << 56;
    // At most seven bytes are left, so the highest shift is 48 and the length keeps the top byte
    // to itself.
    for (std::size_t j = 0; i + j < length; ++j)
        last |= static_cast<std::uint64_t>(message[i + j]) << (8 * j);
    s.Absorb(last, 2);
    s.V2 ^= 0xFF;
    for (int r = 0; r < 4; ++r)
        s.Round();
    return s.V0 ^ s.V1 ^ s.V2 ^ s.V3;
}

std::array<std::uint8_t, 2> TIdentifierSource::Next()
{
    std::array<std::uint8_t, 8> counter{};
    for (std::size_t i = 0; i < counter.size(); ++i)
        counter[i] = static_cast<std::uint8_t>(FCounter >> (8 * i));
    ++FCounter;
    const std::uint64_t h = SipHash24(FKey, counter.data(), counter.size());
    // Low byte first on any host: a hash ending in 0x1234 gives {0x34, 0x12}.
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)};
}

} // namespace icmphelper
