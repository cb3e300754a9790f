#pragma once

// A row of up to 4096 flags in 64-bit words, with one more word telling
// which of them have a flag set: setting, clearing and finding the first
// set flag from a place take a few word operations, counting a range one
// per word in it that has any set, so asking about thousands of flags
// is no walk over them.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

template <std::size_t N>
class TFlagRow
{
    static constexpr std::size_t Words = (N + 63) / 64;
    static_assert(Words <= 64, "one word tells which words are set");

public:
    bool Test(std::size_t place) const { return (FWords[place / 64] >> (place % 64)) & 1u; }

    void Put(std::size_t place, bool on)
    {
        std::uint64_t &word = FWords[place / 64];
        const std::uint64_t bit = std::uint64_t{1} << (place % 64);
        word = on ? word | bit : word & ~bit;
        const std::uint64_t used = std::uint64_t{1} << (place / 64);
        FUsed = word != 0 ? FUsed | used : FUsed & ~used;
    }

    // Set flags in [begin, end).
    std::size_t Count(std::size_t begin, std::size_t end) const
    {
        if (begin >= end)
            return 0;
        const std::size_t first = begin / 64, last = (end - 1) / 64;
        // The used words from the first to the last.
        std::uint64_t used = FUsed & (~std::uint64_t{0} << first) & (~std::uint64_t{0} >> (63 - last));
        std::size_t count = 0;
        for (; used != 0; used &= used - 1) {
            const std::size_t w = static_cast<std::size_t>(std::countr_zero(used));
            std::uint64_t bits = FWords[w];
            if (w == first)
                bits &= ~std::uint64_t{0} << (begin % 64);
            if (w == last)
                bits &= ~std::uint64_t{0} >> (63 - (end - 1) % 64);
            count += static_cast<std::size_t>(std::popcount(bits));
        }
        return count;
    }

    // The first set flag in [begin, end), or end if none is.
    std::size_t First(std::size_t begin, std::size_t end) const
    {
        if (begin >= end)
            return end;
        std::size_t w = begin / 64;
        std::uint64_t bits = FWords[w] & (~std::uint64_t{0} << (begin % 64));
        if (bits == 0) {
            const std::uint64_t later = w + 1 < 64 ? FUsed & (~std::uint64_t{0} << (w + 1)) : 0;
            if (later == 0)
                return end;
            w = static_cast<std::size_t>(std::countr_zero(later));
            bits = FWords[w];
        }
        const std::size_t place = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        return place < end ? place : end;
    }

private:
    std::array<std::uint64_t, Words> FWords{};
    std::uint64_t FUsed = 0; // bit w: FWords[w] has a flag set
};
