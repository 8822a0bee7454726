/*
 * Checks how PitchAnalyzer lays out its frequency bins and builds the cosine for one of them. The
 * grid tests set the range and tonesPerOctave first, call computeBinFrequencies and then read
 * lastBin and binFrequencies. The kernel test makes the window before the kernel and compares
 * single entries with known points of a cosine. Several comparisons are exact, so a formula that
 * is equal on paper but rounds in another order fails here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

struct GridCase {
    double minFrequency;
    double maxFrequency;
    std::int32_t tonesPerOctave;
    // An inclusive index: 59 stands for 60 frequencies, from step 0 to step 59.
    std::uint32_t lastBin;
    double highestFrequency;
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.minFrequency << "-" << c.maxFrequency << "/" << c.tonesPerOctave;
}

class FrequencyGridTest : public testing::TestWithParam<GridCase> {};

// Whole octaves land just below a whole number of steps, and without a
// tolerance the grid stops one step short of the maximum.
TEST_P(FrequencyGridTest, EndsAtTheHighestStepNotAboveTheMaximum) {
    PitchAnalyzer analyzer;
    analyzer.minFrequency = GetParam().minFrequency;
    analyzer.maxFrequency = GetParam().maxFrequency;
    analyzer.tonesPerOctave = GetParam().tonesPerOctave;
    analyzer.computeBinFrequencies();
    EXPECT_EQ(analyzer.lastBin, GetParam().lastBin);
    ASSERT_EQ(analyzer.binFrequencies.size(), GetParam().lastBin + 1);
    EXPECT_EQ(analyzer.binFrequencies.front(), GetParam().minFrequency);
    EXPECT_NEAR(analyzer.binFrequencies.back(), GetParam().highestFrequency, 0.005);
}

// From 55 to 1760 Hz are five octaves, 60 steps at 12 per octave, yet the last bin is step 59: 55
// × 2^(59/12) = 1661.22. Zero tones per octave leaves the minimum alone.
INSTANTIATE_TEST_SUITE_P(Cases, FrequencyGridTest,
                         testing::Values(GridCase{55, 1760, 12, 59, 1661.22}, GridCase{100, 200, 12, 11, 188.77},
                                         GridCase{440, 440, 12, 0, 440}, GridCase{440, 1000, 0, 0, 440},
                                         GridCase{55, 1760, 24, 119, 1709.896}));

// The entries are powers of the rounded step ratio, not recomputed octaves.
TEST(FrequencyGrid, OctaveAboveMinimumIsAFewUlpsAboveTheExactValue) {
    PitchAnalyzer analyzer;
    analyzer.minFrequency = 55;
    analyzer.maxFrequency = 1760;
    analyzer.tonesPerOctave = 12;
    analyzer.computeBinFrequencies();
    const double octave = analyzer.binFrequencies[12];
    EXPECT_GT(octave, 110.0);
    EXPECT_LT(octave, std::nextafter(std::nextafter(std::nextafter(std::nextafter(110.0, 200.0), 200.0), 200.0), 200.0) +
                          1e-12);
    EXPECT_EQ(octave, std::pow(std::pow(2.0, 1.0 / 12.0), 12.0) * 55.0);
}

TEST(Kernel, IsACosineWithPhaseZeroAtTheFrameStart) {
    PitchAnalyzer analyzer;
    WaveFile wave;
    wave.sampleRate = 44100;
    analyzer.makeWindow(4410);
    ASSERT_EQ(analyzer.window.size(), 4410u);
    for (double w : analyzer.window) ASSERT_EQ(w, 1.0);
    analyzer.makeKernel(441.0, 4410, wave);
    ASSERT_EQ(analyzer.kernel.size(), 4410u);
    EXPECT_EQ(analyzer.kernel[0], 1.0);
    // At 44100 Hz a 441 Hz period is 100 samples, so entry 50 is half a period and entry 25 a
    // quarter.
    EXPECT_NEAR(analyzer.kernel[50], -1.0, 1e-9);
    EXPECT_NEAR(analyzer.kernel[25], 0.0, 1e-9);
    EXPECT_NEAR(analyzer.kernel[100], 1.0, 1e-9);
    // 4375 is 43.75 periods, again a zero crossing; the wider tolerance leaves room for an error
    // that grows with the index.
    EXPECT_NEAR(analyzer.kernel[4375], 0.0, 1e-6);
    // At these entries the factors taken in another order give other doubles.
    for (std::uint32_t i : {18u, 41u})
        EXPECT_EQ(analyzer.kernel[i], std::cos(6.2831853072 * 441.0 * static_cast<double>(i) / 44100.0)) << i;
}

} // namespace
