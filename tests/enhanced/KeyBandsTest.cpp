#include <gtest/gtest.h>

#include <vector>

#include "enhanced/KeyBands.h"

// A key's band is the largest magnitude within half a semitone of its
// pitch (as tuned); where the semitone is narrower than a bin it is the
// nearest bin; above the highest partial read there is none.
TEST(KeyBands, EachKeyReadsTheSpectrumsPeakWithinItsSemitone) {
    constexpr int lowestKey = 21; // A0
    constexpr std::size_t keys = 88;
    struct Case {
        const char* what;
        double binHz, tuningCents;
        std::size_t bin; // the one magnitude
        int key;         // whose band holds it
        float band;      // there
    };
    const Case cases[] = {
        {"A4 on its bin", 2.0, 0.0, 220, 69, 1.0f},
        {"a quarter tone above A4 is still A4's", 2.0, 0.0, 226, 69, 1.0f},
        {"the same bin, tuned a quarter tone up, is A4's", 2.0, 50.0, 232, 69, 1.0f},
        {"below A4's semitone", 2.0, 0.0, 212, 69, 0.0f},
        {"A0 reads its nearest bin when a bin spans more than its semitone", 10.0, 0.0, 3, 21, 1.0f},
        {"C8 lies above the highest partial read", 2.0, 0.0, 2093, 108, 0.0f},
    };
    for (const Case& c : cases) {
        const KeyBands bands(c.binHz, lowestKey, keys, 4000.0, c.tuningCents);
        std::vector<float> magnitudes(4096, 0.0f);
        magnitudes[c.bin] = 1.0f;
        std::vector<float> peaks(keys, -1.0f);
        bands.peaks(magnitudes, peaks.data());
        EXPECT_EQ(peaks[static_cast<std::size_t>(c.key - lowestKey)], c.band) << c.what;
        for (std::size_t k = 0; k < keys; ++k)
            EXPECT_GE(peaks[k], 0.0f) << c.what << ": key " << k + lowestKey;
    }
}
