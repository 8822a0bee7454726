#pragma once

#include <cmath>
#include <numeric>
#include <vector>

// An envelope less its mean, over its spread: onsets stand out whatever
// the level.
inline std::vector<double> standardised(const std::vector<float>& envelope) {
    std::vector<double> values(envelope.begin(), envelope.end());
    if (values.empty()) return values;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double spread = 0.0;
    for (double& value : values) {
        value -= mean;
        spread += value * value;
    }
    spread = std::sqrt(spread / static_cast<double>(values.size()));
    if (spread > 0.0)
        for (double& value : values) value /= spread;
    return values;
}
