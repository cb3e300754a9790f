#pragma once

// The identifiers the helper gives its channels: unpredictable to anyone
// but the helper, so nobody can pick another channel's identifier to read
// its replies or forge answers to it. The key comes from the system's
// random source before the system-call filter is loaded; after that each
// identifier is SipHash-2-4 of a counter under that key, which needs no
// system call.

#include <array>
#include <cstddef>
#include <cstdint>

namespace icmphelper {

// SipHash-2-4 (Aumasson and Bernstein) of `message` under `key`.
std::uint64_t SipHash24(const std::array<std::uint8_t, 16> &key, const std::uint8_t *message, std::size_t length);

class TIdentifierSource
{
public:
    using TKey = std::array<std::uint8_t, 16>;
    explicit TIdentifierSource(const TKey &key) : FKey(key) {}
    // The next identifier, as the field's two bytes go on the wire.
    std::array<std::uint8_t, 2> Next();

private:
    TKey FKey;
    std::uint64_t FCounter = 0;
};

} // namespace icmphelper
