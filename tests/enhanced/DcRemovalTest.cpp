#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "enhanced/DcRemoval.h"

namespace {

constexpr std::uint32_t rate = 16000;

// A0 (27.5 Hz), the lowest key, on an offset of half its amplitude; the
// signal given in blocks of sizes that do not divide its length.
std::vector<float> removed(const std::vector<std::size_t>& blocks) {
    std::vector<float> samples(3 * rate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f + static_cast<float>(std::sin(2.0 * std::numbers::pi * 27.5 * static_cast<double>(i) / rate));
    DcRemover remover(rate);
    std::size_t at = 0;
    for (std::size_t b = 0; at < samples.size(); ++b) {
        const std::size_t count = std::min(blocks[b % blocks.size()], samples.size() - at);
        remover.remove(samples.data() + at, count);
        at += count;
    }
    return samples;
}

TEST(DcRemoval, TakesOutTheOffsetAndKeepsTheLowestKey) {
    const std::vector<float> samples = removed({1});
    EXPECT_EQ(samples[0], 0.0f); // no thump where the recording begins off zero
    double mean = 0.0;
    float peak = 0.0f;
    for (std::size_t i = rate; i < samples.size(); ++i) { // after a second: 55 whole waves
        mean += samples[i];
        peak = std::max(peak, std::fabs(samples[i]));
    }
    mean /= 2 * rate;
    EXPECT_NEAR(mean, 0.0, 0.005);
    EXPECT_NEAR(peak, 1.0f, 0.01f);
    EXPECT_EQ(removed({1}), removed({1000, 37, 4096}));
}

} // namespace
