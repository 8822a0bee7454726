#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "enhanced/RangeMaxima.h"

// Every range of a random array, against a plain scan; values past the
// available ones read as zeros.
TEST(RangeMaxima, EveryRangeGivesTheLargestValue) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::vector<float> values(70);
    for (float& v : values) v = value(random);
    const std::uint32_t count = 80; // ten zeros past the values
    std::vector<float> padded = values;
    padded.resize(count, 0.0f);
    RangeMaxima maxima;
    maxima.build(values.data(), static_cast<std::uint32_t>(values.size()), count, 7);
    for (std::uint32_t first = 0; first < count; ++first)
        for (std::uint32_t last = first; last < count && last - first < 64; ++last) {
            const float expected = *std::max_element(padded.begin() + first, padded.begin() + last + 1);
            ASSERT_EQ(maxima.max(RangeMaxima::query(first, last)), expected) << first << ".." << last;
        }
}
