#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// A float kept in 16 bits: its sign, its exponent and the top seven bits
// of its mantissa ("brain float"), rounded to the nearest. A float's range
// at a relative precision of 2^-9 (0.2 %), for key x step tables whose
// values are only compared with levels tens of percent apart.
using ShortFloat = std::uint16_t;

inline ShortFloat toShortFloat(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Round half to even on the 16 bits dropped (values here are finite).
    return static_cast<ShortFloat>((bits + 0x7FFFu + ((bits >> 16) & 1u)) >> 16);
}

inline float fromShortFloat(ShortFloat value) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(value) << 16);
}
