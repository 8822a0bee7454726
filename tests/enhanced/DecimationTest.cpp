// The decimator gives the same values whatever blocks the recording comes
// in, and the filter it applies keeps a tone below the new Nyquist rate.
#include <gtest/gtest.h>

#include <cmath>

#include "enhanced/Decimation.h"

namespace {

std::vector<float> tone(std::size_t count, double cyclesPerSample) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(1000 * std::sin(6.283185307179586 * cyclesPerSample * i));
    return samples;
}

TEST(Decimation, BlocksDoNotChangeTheValues) {
    for (const std::uint32_t rate : {14000u, 44100u, 48000u}) {
        for (const std::size_t count : {0u, 5u, 1001u, 20000u}) {
            const std::vector<float> samples = tone(count, 0.01);
            const DecimatedSignal whole = decimate(samples, rate, 14000.0);
            Decimator decimator(rate, 14000.0);
            std::size_t at = 0;
            for (const std::size_t block : {1u, 7u, 333u, 4096u}) {
                const std::size_t step = std::min(block, count - at);
                decimator.push(samples.data() + at, step);
                at += step;
            }
            decimator.push(samples.data() + at, count - at);
            const DecimatedSignal blocks = decimator.finish();
            EXPECT_EQ(blocks.sampleRate, whole.sampleRate);
            EXPECT_EQ(blocks.samples, whole.samples) << rate << " Hz, " << count << " samples";
            EXPECT_EQ(whole.samples.size(), count / (rate / whole.sampleRate));
        }
    }
}

TEST(Decimation, KeepsAToneBelowTheNewNyquistRate) {
    const std::vector<float> samples = tone(48000, 1000.0 / 48000);
    const DecimatedSignal signal = decimate(samples, 48000, 14000.0);
    ASSERT_EQ(signal.sampleRate, 16000u);
    float peak = 0;
    for (std::size_t i = 1000; i + 1000 < signal.samples.size(); ++i) peak = std::max(peak, std::fabs(signal.samples[i]));
    EXPECT_NEAR(peak, 1000.0f, 10.0f);
}

} // namespace
