#pragma once
// The demo's own dice: a fixed counter-based sequence, so every build on
// every platform loads the same catalogue (std distributions differ by library).

#include <cstdint>

namespace admin {

class DemoRandom {
public:
    explicit DemoRandom(std::uint32_t seed) : m_state(seed) {}

    // A number in [0, n).
    int below(int n)
    {
        // A Weyl step through a 32-bit mixer: no short cycles in the low bits.
        std::uint32_t z = (m_state += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        z ^= z >> 16;
        return int(z % std::uint32_t(n));
    }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint32_t m_state;
};

} // namespace admin
