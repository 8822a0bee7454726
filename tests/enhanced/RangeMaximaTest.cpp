#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "enhanced/RangeMaxima.h"

namespace {

// Every range of up to 64 values against a plain scan of padded.
void expectEveryRange(const RangeMaxima& maxima, const std::vector<float>& padded) {
    const auto count = static_cast<std::uint32_t>(padded.size());
    for (std::uint32_t first = 0; first < count; ++first)
        for (std::uint32_t last = first; last < count && last - first < 64; ++last) {
            const float expected = *std::max_element(padded.begin() + first, padded.begin() + last + 1);
            ASSERT_EQ(maxima.max(RangeMaxima::query(first, last, count)), expected) << first << ".." << last;
        }
}

} // namespace

// Values past the available ones read as zeros; after an update of a few
// spans every range still gives its largest value.
TEST(RangeMaxima, EveryRangeGivesTheLargestValueBeforeAndAfterUpdates) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::vector<float> values(70);
    for (float& v : values) v = value(random);
    const std::uint32_t count = 80; // ten zeros past the values
    std::vector<float> padded = values;
    padded.resize(count, 0.0f);
    RangeMaxima maxima;
    maxima.build(values.data(), static_cast<std::uint32_t>(values.size()), count, RangeMaxima::levelsFor(64));
    expectEveryRange(maxima, padded);

    // Lower the largest values of three spans, two of them overlapping, as
    // taking a sound out does.
    const std::vector<RangeMaxima::Span> spans = {{3, 9}, {8, 20}, {40, 47}};
    for (const RangeMaxima::Span& span : spans)
        for (std::uint32_t i = span.first; i <= span.last; ++i) padded[i] *= 0.25f;
    maxima.update(padded.data(), spans);
    expectEveryRange(maxima, padded);
}
