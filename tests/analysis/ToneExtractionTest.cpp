#include <gtest/gtest.h>

#include "analysis/PitchAnalyzer.h"

namespace {

// Bins whose resynthesised signal is set frame by frame: with a frame of 50
// positions whose cosine is 1 at the frame start and 0 elsewhere, the
// normalised magnitude is |amplitude| / peak at every multiple of 50 and 0
// in between. At 44.1 kHz, 441 Hz has a tone hold of 150 and 882 Hz of 75.
constexpr std::uint32_t frameLength = 50;
constexpr std::uint32_t frameCount = 60; // scanned length 2950

struct Bins {
    PitchAnalyzer analyzer;

    explicit Bins(std::vector<double> frequencies) {
        analyzer.binFrequencies = frequencies;
        analyzer.lastBin = static_cast<std::uint32_t>(frequencies.size() - 1);
        std::vector<double> cosines(frameLength, 0.0);
        cosines[0] = 1.0;
        analyzer.frameCosines.assign(frequencies.size(), cosines);
        analyzer.frameAmplitudes.assign(frequencies.size(), std::vector<double>(frameCount, 0.0));
    }

    // Sets the magnitude at a position that starts a frame.
    void set(std::size_t bin, std::uint32_t position, double value) {
        ASSERT_EQ(position % frameLength, 0u);
        analyzer.frameAmplitudes[bin][position / frameLength] = value;
    }

    void extract() { analyzer.extractTones(frameCount, frameLength, 44100); }

    std::vector<std::vector<double>> tones() const {
        std::vector<std::vector<double>> columns;
        for (std::uint32_t c = 0; c < analyzer.toneCount; ++c)
            columns.push_back({analyzer.toneEvents[0][c], analyzer.toneEvents[1][c], analyzer.toneEvents[2][c],
                               analyzer.toneEvents[3][c]});
        return columns;
    }
};

struct ScanCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, double>> values; // position, magnitude
    std::vector<std::vector<double>> tones;                 // frequency, start, end, peak
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ToneScanTest : public testing::TestWithParam<ScanCase> {};

// A tone opens at the first loud position, stays open while each window of
// 150 positions holds a loud value and ends 150 after the quiet window's start.
TEST_P(ToneScanTest, FindsTheTonesOfOneBin) {
    Bins bins({441.0});
    for (auto [position, value] : GetParam().values) bins.set(0, position, value);
    bins.extract();
    EXPECT_EQ(bins.tones(), GetParam().tones);
}

INSTANTIATE_TEST_SUITE_P(
    Hold150, ToneScanTest,
    testing::Values(
        ScanCase{"SingleLoudPosition", {{1000, 1.0}}, {{441, 1000, 1301, 1.0}}},
        // 1150 lies between the first two windows and is examined by neither.
        ScanCase{"PositionBetweenWindowsIsSkipped", {{1000, 0.5}, {1150, 1.0}}, {{441, 1000, 1301, 0.5}}},
        ScanCase{"SecondWindowKeepsTheToneOpen", {{1000, 0.5}, {1200, 1.0}}, {{441, 1000, 1452, 1.0}}},
        ScanCase{"PeakRisesOnlyWithinExaminedWindows", {{1000, 0.7}, {1100, 1.0}, {1200, 0.9}}, {{441, 1000, 1452, 1.0}}},
        ScanCase{"ThresholdIsStrict", {{1000, 0.2}, {2000, 1.0}}, {{441, 2000, 2301, 1.0}}},
        ScanCase{"NegativeValuesCountByMagnitude", {{1000, -1.0}}, {{441, 1000, 1301, 1.0}}},
        // Opened at 2700: its next window would reach 2851 + 150 > 2950.
        ScanCase{"ToneOpenAtTheEndIsDropped", {{1000, 1.0}, {2700, 0.8}}, {{441, 1000, 1301, 1.0}}},
        // The last whole frame (2950 on) is never scanned, not even for the peak.
        ScanCase{"LastFrameIsNotScanned", {{1000, 0.5}, {2950, 100.0}}, {{441, 1000, 1301, 1.0}}},
        ScanCase{"Silence", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tones are emitted bin by bin; the sort by start keeps the lower bin first
// among equal starts.
TEST(ToneExtraction, SortsByStartKeepingTheLowerFrequencyFirst) {
    Bins bins({441.0, 882.0});
    bins.set(0, 1000, 1.0);
    bins.set(1, 500, 0.5);
    bins.set(1, 1000, 0.5);
    bins.extract();
    EXPECT_EQ(bins.tones(), (std::vector<std::vector<double>>{
                                {882, 500, 651, 0.5}, {441, 1000, 1301, 1.0}, {882, 1000, 1151, 0.5}}));
}

TEST(ToneExtraction, GlobalPeakIsTheLargestScannedMagnitudeOverAllBins) {
    Bins bins({441.0, 882.0});
    bins.set(0, 1000, 3.0);
    bins.set(1, 1500, -4.0);
    bins.extract();
    EXPECT_EQ(bins.analyzer.globalPeak, 4.0);
    EXPECT_EQ(bins.tones(), (std::vector<std::vector<double>>{{441, 1000, 1301, 0.75}, {882, 1500, 1651, 1.0}}));
}

// At 66150 Hz and above the hold is 0: the window is empty and the tone
// closes at once where it opened.
TEST(ToneExtraction, ZeroHoldClosesEveryToneAtOnce) {
    Bins bins({70000.0});
    bins.set(0, 1000, 1.0);
    bins.extract();
    EXPECT_EQ(bins.tones(), (std::vector<std::vector<double>>{{70000, 1000, 1000, 1.0}}));
}

TEST(ToneExtraction, FewerThanTwoFramesScanNothing) {
    for (std::uint32_t frames : {0u, 1u}) {
        PitchAnalyzer analyzer;
        analyzer.binFrequencies = {441.0};
        analyzer.frameAmplitudes.assign(1, std::vector<double>(frames, 1.0));
        analyzer.frameCosines.assign(1, std::vector<double>(frameLength, 1.0));
        analyzer.extractTones(frames, frameLength, 44100);
        EXPECT_EQ(analyzer.toneCount, 0u);
        EXPECT_EQ(analyzer.globalPeak, 0.0);
    }
}

} // namespace
