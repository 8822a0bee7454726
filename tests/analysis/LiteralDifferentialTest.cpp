// Compares the analysis with a literal implementation that keeps every
// per-sample array: the resynthesised and the normalised signal of every bin
// and a double onset mask. Both must give the same tone events and onsets,
// bit for bit, whatever the number of threads.
#include <gtest/gtest.h>

#include "analysis/PitchAnalyzer.h"
#include "analysis/WorkSplit.h"
#include "support/LiteralAnalysis.h"
#include "wave/WaveFile.h"

namespace {

using namespace literal;

struct DifferentialCase {
    unsigned seed;
    std::uint32_t sampleRate;
    std::uint32_t sampleCount;
    Settings settings;
};

void PrintTo(const DifferentialCase& c, std::ostream* os) { *os << "seed " << c.seed << ", " << c.sampleCount << " samples"; }

class LiteralDifferentialTest : public testing::TestWithParam<DifferentialCase> {};

TEST_P(LiteralDifferentialTest, LeanAnalysisGivesTheLiteralToneEventsAndOnsets) {
    WaveFile wave;
    makeNoisyRecording(wave, GetParam().seed, GetParam().sampleRate, GetParam().sampleCount);
    const Settings& settings = GetParam().settings;
    const Tones expected = literalTones(wave, settings);
    ASSERT_FALSE(expected[0].empty()) << "the recording must give tones to compare";
    const std::vector<std::uint32_t> onsets = literalOnsets(wave);
    EXPECT_FALSE(onsets.empty());

    // One, two and three threads split the frames and bins differently.
    for (unsigned threads : {1u, 2u, 3u}) {
        analysis::workerLimit = threads;
        PitchAnalyzer analyzer;
        analyzer.minFrequency = settings.minFrequency;
        analyzer.maxFrequency = settings.maxFrequency;
        analyzer.tonesPerOctave = settings.tonesPerOctave;
        analyzer.frameSeconds = settings.frameSeconds;
        analyzer.analyze(wave);
        analyzer.detectOnsets(wave);
        ASSERT_EQ(analyzer.toneCount, expected[0].size()) << threads << " threads";
        for (std::size_t row = 0; row < 4; ++row)
            EXPECT_EQ(analyzer.toneEvents[row], expected[row]) << "row " << row << ", " << threads << " threads";
        EXPECT_EQ(analyzer.onsets, onsets) << threads << " threads";
    }
    analysis::workerLimit = 0;
}

// Sample counts with 0, 1, 2 and many samples after the last whole frame.
INSTANTIATE_TEST_SUITE_P(Recordings, LiteralDifferentialTest,
                         testing::Values(DifferentialCase{1, 8000, 16000, {200, 420, 12, 0.1}},
                                         DifferentialCase{2, 8000, 16001, {180, 500, 24, 0.1}},
                                         DifferentialCase{3, 8000, 16002, {150, 300, 12, 0.0375}},
                                         DifferentialCase{4, 11025, 22050 + 437, {200, 420, 7, 0.1}},
                                         DifferentialCase{5, 8000, 12000, {300, 300, 1, 0.05}},
                                         // 61 bins (one past a pass of four) and 37 frames, which
                                         // fill no whole vector block.
                                         DifferentialCase{6, 8000, 29650, {100, 3200, 12, 0.1}},
                                         DifferentialCase{7, 11025, 11025 * 3 + 5, {140, 4000, 17, 0.02}}));

} // namespace
