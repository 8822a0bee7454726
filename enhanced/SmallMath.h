#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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
