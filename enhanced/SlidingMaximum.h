#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace enhanced {

// The largest value within reach steps either side of every step (each
// step enters and leaves the queue once).
inline std::vector<float> nearbyMaxima(const std::vector<float>& values, std::size_t reach) {
    std::vector<float> maxima(values.size());
    std::deque<std::size_t> candidates; // indices of decreasing values
    std::size_t next = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (; next < values.size() && next <= i + reach; ++next) {
            while (!candidates.empty() && values[candidates.back()] <= values[next]) candidates.pop_back();
            candidates.push_back(next);
        }
        while (candidates.front() + reach < i) candidates.pop_front();
        maxima[i] = values[candidates.front()];
    }
    return maxima;
}

} // namespace enhanced
