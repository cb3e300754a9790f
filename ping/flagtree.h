#pragma once

// A row of N flags that counts the set ones in a range and finds the first
// set one from a place in O(log N) (a binary indexed tree), so that asking
// about thousands of flags costs a dozen steps instead of a walk over all.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

template <std::size_t N>
class TFlagTree
{
    static_assert(N > 0 && N < 0x10000, "counts are kept in 16 bits");

public:
    bool Test(std::size_t place) const { return FFlags.test(place); }

    void Put(std::size_t place, bool on)
    {
        if (FFlags.test(place) == on)
            return;
        FFlags.set(place, on);
        for (std::size_t i = place + 1; i <= N; i += i & (~i + 1)) {
            if (on)
                ++FTree[i];
            else
                --FTree[i];
        }
    }

    // Set flags in [begin, end).
    std::size_t Count(std::size_t begin, std::size_t end) const { return Before(end) - Before(begin); }

    // The first set flag in [begin, end), or end if none is.
    std::size_t First(std::size_t begin, std::size_t end) const
    {
        // The first place past all the flags before `begin` and no more:
        // the largest with Before(place) equal to theirs.
        std::size_t rest = Before(begin);
        std::size_t place = 0;
        for (std::size_t step = HighestStep; step > 0; step >>= 1) {
            if (place + step <= N && FTree[place + step] <= rest) {
                place += step;
                rest -= FTree[place];
            }
        }
        return place < end ? place : end;
    }

private:
    // Set flags in [0, end).
    std::size_t Before(std::size_t end) const
    {
        std::size_t count = 0;
        for (std::size_t i = end; i > 0; i &= i - 1)
            count += FTree[i];
        return count;
    }

    static constexpr std::size_t HighestStep = [] {
        std::size_t step = 1;
        while (step * 2 <= N)
            step *= 2;
        return step;
    }();

    std::bitset<N> FFlags;
    // FTree[i] counts the flags in [i - lowbit(i), i).
    std::array<std::uint16_t, N + 1> FTree{};
};
