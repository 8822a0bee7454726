#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enhanced/OnsetDetection.h"

TEST(SpectralFlux, CountsOnlyRisesAndIgnoresTheLevel) {
    const std::vector<float> quiet{0.0f, 1.0f, 2.0f, 3.0f};
    const std::vector<float> louder{0.0f, 3.0f, 1.0f, 3.0f};
    SpectralFlux flux(1.0, 10, 1, 4);
    EXPECT_EQ(flux.next(quiet), 0.0f);
    const float rise = flux.next(louder);
    EXPECT_GT(rise, 0.0f);
    EXPECT_EQ(flux.next(louder), 0.0f); // no change, no rise

    // The same spectra 1000 times weaker against a 1000 times lower level.
    SpectralFlux weak(0.001, 10, 1, 4);
    std::vector<float> quietWeak, louderWeak;
    for (float v : quiet) quietWeak.push_back(v * 0.001f);
    for (float v : louder) louderWeak.push_back(v * 0.001f);
    weak.next(quietWeak);
    EXPECT_NEAR(weak.next(louderWeak), rise, 1e-4f);
}

// A key's rise is read at its own partials: a note struck at A4 (partials
// at 440, 880, 1320 and 1760 Hz; bins of 10 Hz) rises A4 and the A3 whose
// even partials it shares, not B♭4, and not again while it holds; struck
// again after a dip, it rises once more. The level does not matter.
TEST(KeyRise, RisesAtTheKeysOwnPartialsOnly) {
    constexpr int lowestKey = 57; // A3
    constexpr std::size_t keys = 14;
    constexpr std::size_t a3 = 0, a4 = 12, bFlat4 = 13;
    const auto spectrum = [](float strength) {
        std::vector<float> magnitudes(400, 0.0f);
        for (int bin : {44, 88, 132, 176}) magnitudes[bin] = strength;
        return magnitudes;
    };
    for (const float scale : {1.0f, 0.001f}) {
        KeyRise rise(scale, 100, 10.0, lowestKey, keys, 3000.0);
        std::vector<float> rises(keys);
        rise.next(spectrum(0.0f), rises.data());
        EXPECT_EQ(rises[a4], 0.0f);
        rise.next(spectrum(500.0f * scale), rises.data());
        const float struck = rises[a4];
        EXPECT_GT(struck, 1.0f) << scale;
        EXPECT_GT(rises[a3], 0.0f);
        EXPECT_EQ(rises[bFlat4], 0.0f);
        rise.next(spectrum(500.0f * scale), rises.data());
        EXPECT_EQ(rises[a4], 0.0f); // held
        rise.next(spectrum(50.0f * scale), rises.data());
        EXPECT_EQ(rises[a4], 0.0f); // the dip falls
        rise.next(spectrum(500.0f * scale), rises.data());
        EXPECT_GT(rises[a4], 0.5f * struck); // struck again
    }
}

// A rise kept in a byte comes back within half a step of its square-root
// scale, small or large; beyond the scale it stays the largest kept.
TEST(KeyRise, KeptInAByte) {
    for (const float rise : {0.0f, 0.003f, 0.02f, 0.5f, 3.0f, 9.0f}) {
        const float kept = riseOfByte(riseByte(rise));
        EXPECT_NEAR(kept, rise, std::sqrt(rise) / 80.0f + 1e-4f) << rise;
    }
    EXPECT_EQ(riseByte(-1.0f), 0);
    EXPECT_EQ(riseByte(1000.0f), 255);
}
