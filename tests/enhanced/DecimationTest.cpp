// The decimator gives the same values whatever blocks the recording comes
// in, and the filter it applies keeps a tone below the new Nyquist rate.
#include <gtest/gtest.h>

#include <cmath>

#include "enhanced/CompactSignal.h"
#include "enhanced/Decimation.h"

namespace {

// The frequency is a fraction of the sample rate: 0.01 gives a period of 100 samples, at an
// amplitude of 1000.
std::vector<float> tone(std::size_t count, double cyclesPerSample) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(1000 * std::sin(6.283185307179586 * cyclesPerSample * i));
    return samples;
}

TEST(Decimation, BlocksDoNotChangeTheValues) {
    for (const std::uint32_t rate : {14000u, 44100u, 48000u}) {
        // The blocks below add up to 4437 samples, so 20000 leaves 15563 for the last push, while
        // 0 and 5 run out early and push empty blocks too.
        for (const std::size_t count : {0u, 5u, 1001u, 20000u}) {
            const std::vector<float> samples = tone(count, 0.01);
            const DecimatedSignal whole = decimate(samples, rate, 14000.0);
            Decimator decimator(rate, 14000.0);
            std::size_t at = 0;
            std::vector<float> taken; // outputs handed out while the blocks come
            for (const std::size_t block : {1u, 7u, 333u, 4096u}) {
                // Clamped to what is left: with 5 samples the steps are 1, 4, 0 and 0.
                const std::size_t step = std::min(block, count - at);
                decimator.push(samples.data() + at, step);
                at += step;
                const DecimatedSignal ready = decimator.takeReady();
                taken.insert(taken.end(), ready.samples.begin(), ready.samples.end());
            }
            decimator.push(samples.data() + at, count - at);
            const DecimatedSignal blocks = decimator.finish();
            EXPECT_EQ(blocks.sampleRate, whole.sampleRate);
            // What finish returns follows what takeReady has already handed out, so the pieces
            // joined in order must equal the whole to the bit.
            taken.insert(taken.end(), blocks.samples.begin(), blocks.samples.end());
            EXPECT_EQ(taken, whole.samples) << rate << " Hz, " << count << " samples";
            // Both divisions drop the remainder: 20000 samples at 48000 Hz, reduced to 16000 Hz,
            // give 20000 / 3 = 6666 values.
            EXPECT_EQ(whole.samples.size(), count / (rate / whole.sampleRate));
        }
    }
}

TEST(Decimation, KeepsAToneBelowTheNewNyquistRate) {
    const std::vector<float> samples = tone(48000, 1000.0 / 48000);
    const DecimatedSignal signal = decimate(samples, 48000, 14000.0);
    ASSERT_EQ(signal.sampleRate, 16000u);
    float peak = 0;
    // The first and last 1000 values are left out, as the filter reaches past the signal there.
    // Adding to i rather than subtracting from the unsigned size avoids wrapping on a short
    // signal.
    for (std::size_t i = 1000; i + 1000 < signal.samples.size(); ++i) peak = std::max(peak, std::fabs(signal.samples[i]));
    EXPECT_NEAR(peak, 1000.0f, 10.0f);
}

// Stored in 16-bit blocks, every value stays within 2^-16 of its block's
// peak: a quiet tone keeps its detail beside a loud attack, and reading
// past either end gives zeros.
TEST(CompactSignal, ValuesWithinTheirBlocksResolution) {
    std::vector<float> samples = tone(5 * CompactSignal::blockLength + 17, 0.013);
    for (std::size_t i = 0; i < 2 * CompactSignal::blockLength; ++i) samples[i] *= 1e-4f; // 80 dB quieter
    const CompactSignal signal = compacted(samples, 16000);
    ASSERT_EQ(signal.size(), samples.size());
    const std::vector<float> values = signal.values();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t block = i / CompactSignal::blockLength * CompactSignal::blockLength;
        float peak = 0;
        for (std::size_t j = block; j < std::min(samples.size(), block + CompactSignal::blockLength); ++j)
            peak = std::max(peak, std::fabs(samples[j]));
        ASSERT_NEAR(values[i], samples[i], peak / 65000.0f) << i;
    }
    std::vector<float> edges(8, 1.0f);
    signal.copy(-4, 8, edges.data());
    EXPECT_EQ(edges[0], 0.0f);
    EXPECT_EQ(edges[4], values[0]);
    signal.copy(static_cast<std::int64_t>(samples.size()) - 2, 8, edges.data());
    EXPECT_EQ(edges[1], values.back());
    EXPECT_EQ(edges[2], 0.0f);
    EXPECT_NEAR(signal.rmsLevel(), 1000 * std::sqrt(0.5) * std::sqrt(3.0 / 5), 20);
    EXPECT_NEAR(signal.rmsLevel(1e-5), 1000 * std::sqrt(0.5), 20); // the quiet blocks are rests
}

} // namespace
