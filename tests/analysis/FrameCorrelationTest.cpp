#include <gtest/gtest.h>

#include <cmath>

#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

constexpr double pi = 3.14159265358979323846;

void fillCosine(WaveFile& wave, std::uint32_t count, double frequency, double amplitude, double phase) {
    wave.sampleRate = 44100;
    wave.samples.resize(count);
    for (std::uint32_t n = 0; n < count; ++n)
        wave.samples[n] = static_cast<std::int16_t>(std::lround(amplitude * std::cos(2 * pi * frequency * n / 44100 + phase)));
    wave.sampleCount = count;
}

void setOneBin(PitchAnalyzer& analyzer, double frequency) {
    analyzer.minFrequency = frequency;
    analyzer.maxFrequency = frequency;
    analyzer.tonesPerOctave = 12;
    analyzer.frameSeconds = 0.1;
}

// Analyses count samples of a cosine with a single bin at 500 Hz.
void analyseCosine(PitchAnalyzer& analyzer, WaveFile& wave, std::uint32_t count, double amplitude, double phase) {
    fillCosine(wave, count, 500, amplitude, phase);
    setOneBin(analyzer, 500);
    analyzer.analyze(wave);
}

// A frame of exactly 50 periods correlates to amplitude × length / 2 in
// phase, and to nothing a quarter period out of phase: the kernel has no
// sine part.
TEST(FrameCorrelation, MeasuresTheCosinePartOnly) {
    WaveFile inPhase;
    PitchAnalyzer analyzer;
    analyseCosine(analyzer, inPhase, 44100, 1000, 0);
    ASSERT_EQ(analyzer.frameAmplitudes.size(), 1u);
    ASSERT_EQ(analyzer.frameAmplitudes[0].size(), 10u);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(analyzer.frameAmplitudes[0][k], 2205000, 2205000 * 1e-4);

    WaveFile quarterShifted;
    PitchAnalyzer shifted;
    analyseCosine(shifted, quarterShifted, 44100, 1000, -pi / 2);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(shifted.frameAmplitudes[0][k], 0, 2205000 * 1e-3);
}

TEST(FrameCorrelation, FrameLengthIsTheFlooredProduct) {
    for (auto [rate, length] : {std::pair{44100u, 4410u}, {48000u, 4800u}, {11025u, 1102u}}) {
        WaveFile wave;
        fillCosine(wave, 3 * length, 500, 1000, 0);
        wave.sampleRate = rate;
        PitchAnalyzer analyzer;
        setOneBin(analyzer, 500);
        analyzer.analyze(wave);
        EXPECT_EQ(analyzer.window.size(), length) << rate;
        EXPECT_EQ(analyzer.frameAmplitudes[0].size(), 3u) << rate;
    }
}

// With r samples after the last whole frame, the last frame is correlated
// only for r >= 1; the tone scan never reads it, so the tones agree.
TEST(FrameCorrelation, LastFrameIsCorrelatedOnlyWithSamplesBeyondIt) {
    std::vector<double> firstTonesStarts;
    for (std::uint32_t r : {0u, 1u, 2u}) {
        WaveFile wave;
        PitchAnalyzer analyzer;
        analyseCosine(analyzer, wave, 44100 + r, 8000, 0);
        ASSERT_EQ(analyzer.frameAmplitudes[0].size(), 10u);
        EXPECT_NE(analyzer.frameAmplitudes[0][8], 0.0);
        if (r == 0)
            EXPECT_EQ(analyzer.frameAmplitudes[0][9], 0.0);
        else
            EXPECT_NEAR(analyzer.frameAmplitudes[0][9], analyzer.frameAmplitudes[0][8], 1.0);
        EXPECT_EQ(analyzer.toneCount, 0u) << "a tone held to the end is dropped";
    }
}

TEST(FrameCorrelation, RecordingShorterThanAFrameGivesNothing) {
    WaveFile wave;
    PitchAnalyzer analyzer;
    analyseCosine(analyzer, wave, 4000, 8000, 0);
    EXPECT_TRUE(analyzer.frameAmplitudes[0].empty());
    EXPECT_EQ(analyzer.toneCount, 0u);
}

TEST(FrameCorrelation, SilenceGivesZeroEverywhere) {
    WaveFile wave;
    PitchAnalyzer analyzer;
    analyseCosine(analyzer, wave, 44100, 0, 0);
    for (double a : analyzer.frameAmplitudes[0]) EXPECT_EQ(a, 0.0);
    EXPECT_EQ(analyzer.binSignals(0, 1234), 0.0);
    EXPECT_EQ(analyzer.globalPeak, 0.0);
    EXPECT_EQ(analyzer.toneCount, 0u);
}

// The resynthesised value at a position is the bin's cosine, restarted at
// each frame, times that frame's correlation. At offsets 10 and 13 the
// factors of the cosine argument taken in another order give other doubles.
TEST(FrameCorrelation, BinSignalIsTheFrameCosineScaledByTheCorrelation) {
    WaveFile wave;
    PitchAnalyzer analyzer;
    analyseCosine(analyzer, wave, 44100, 1000, 0.3);
    for (std::uint64_t p : {0ull, 10ull, 13ull, 4409ull, 4423ull, 17777ull}) {
        const double j = static_cast<double>(p % 4410);
        const double expected = std::cos(j * 6.2831853072 * 500.0 / 44100.0) * analyzer.frameAmplitudes[0][p / 4410];
        EXPECT_EQ(analyzer.binSignals(0, p), expected) << p;
        EXPECT_EQ(analyzer.normalizedSignals(0, p), expected / analyzer.globalPeak) << p;
    }
}

} // namespace
