#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Small numeric steps the stages share.

// The frequency ratio of an interval of cents.
inline double centsRatio(double cents) { return std::pow(2.0, cents / 1200.0); }

// Where the peak at a sample lies between its neighbours (the vertex of a
// parabola through the three values), in samples from it; 0 where the
// values do not bend down.
template <typename Value>
double peakOffset(Value before, Value at, Value after) {
    const Value curvature = before - Value{2} * at + after;
    if (curvature >= Value{0}) return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

// The median of values (the upper of the middle two), reordering them; none for none.
inline float medianOf(std::vector<float>& values, float none) {
    if (values.empty()) return none;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The same median of count values, none of them negative, without
// reordering them: the bits of such floats order as the floats do, so one
// pass counts them by their exponent and first three mantissa bits (in
// eighths of an octave, as a spectrum's magnitudes spread over twenty
// octaves and more), which finds the eighth the median lies in, and only
// that eighth's values are taken into scratch and ordered there. Where a
// value is negative, infinite or not a number it is the median as above.
inline float medianOfMagnitudes(const float* values, std::size_t count, std::vector<float>& scratch, float none) {
    if (count == 0) return none;
    constexpr unsigned shift = 20;                      // 8 exponent and 3 mantissa bits stay
    constexpr std::uint32_t finite = 0x7F800000u >> shift; // the first bucket of infinity and NaN
    std::array<std::uint32_t, (1u << (31 - shift))> counts{};
    std::uint32_t signs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(values[i]);
        signs |= bits;
        ++counts[(bits & 0x7FFFFFFFu) >> shift];
    }
    bool unusual = (signs >> 31) != 0;
    for (std::uint32_t bucket = finite; bucket < counts.size(); ++bucket) unusual = unusual || counts[bucket] != 0;
    if (unusual) {
        scratch.assign(values, values + count);
        return medianOf(scratch, none);
    }
    std::size_t rank = count / 2;
    std::uint32_t bucket = 0;
    while (rank >= counts[bucket]) rank -= counts[bucket++];
    scratch.resize(count);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < count; ++i) {
        scratch[taken] = values[i];
        taken += (std::bit_cast<std::uint32_t>(values[i]) >> shift) == bucket;
    }
    scratch.resize(taken);
    const auto at = scratch.begin() + static_cast<std::ptrdiff_t>(rank);
    std::nth_element(scratch.begin(), at, scratch.end());
    return *at;
}
