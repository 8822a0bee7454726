/*
 * Feeds detectOnsets recordings that are silent but for chosen samples and compares the positions
 * it reports. A sample is loud when its magnitude exceeds 5500; an onset is the first loud sample
 * after a quiet stretch at least one hold long. The cases place loud samples on either side of
 * each boundary of that scan, and a last test reads the packed mask the detection leaves behind.
 */
#include <gtest/gtest.h>

#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

struct OnsetCase {
    // Also becomes the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::uint32_t sampleRate;
    std::uint32_t sampleCount;
    std::vector<std::pair<std::uint32_t, std::int16_t>> loud; // index, value; the rest is silence
    std::vector<std::uint32_t> onsets;
};

void PrintTo(const OnsetCase& c, std::ostream* os) { *os << c.name; }

class OnsetTest : public testing::TestWithParam<OnsetCase> {};

// An onset needs a full hold of samples after it: with 100000 samples and a hold of 4410, 95589
// reaches 99999 and counts, while 95590 reaches 100000 and does not.
TEST_P(OnsetTest, FindsTheFirstLoudSampleAfterEachQuietWindow) {
    WaveFile wave;
    wave.sampleRate = GetParam().sampleRate;
    wave.sampleCount = GetParam().sampleCount;
    wave.samples.assign(wave.sampleCount, 0);
    for (auto [index, value] : GetParam().loud) wave.samples[index] = value;
    PitchAnalyzer analyzer;
    analyzer.detectOnsets(wave);
    EXPECT_EQ(analyzer.onsets, GetParam().onsets);
    EXPECT_EQ(analyzer.onsetCount, GetParam().onsets.size());
}

// Both ends are included. The sign alternates, but the magnitude stays at 9000, so no sample in
// the run is quiet.
std::vector<std::pair<std::uint32_t, std::int16_t>> loudRun(std::uint32_t first, std::uint32_t last) {
    std::vector<std::pair<std::uint32_t, std::int16_t>> run;
    for (std::uint32_t i = first; i <= last; ++i) run.push_back({i, static_cast<std::int16_t>(i % 2 ? 9000 : -9000)});
    return run;
}

// Hold 4410 at 44.1 kHz: after an onset the scan leaps to the window
// 5411..9820, so 5410 is never examined and 9821 is the nearest next onset.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnsetTest,
    testing::Values(OnsetCase{"QuietSamplesOnly", 44100, 100000, {{10, 5500}, {20, -5500}, {30, 1}}, {}},
                    OnsetCase{"SingleLoudSample", 44100, 100000, {{1000, 5501}}, {1000}},
                    OnsetCase{"NegativeLoudSample", 44100, 100000, {{1000, -5501}}, {1000}},
                    OnsetCase{"MostNegativeSample", 44100, 100000, {{1000, -32768}}, {1000}},
                    OnsetCase{"InsideTheSecondWindow", 44100, 100000, {{1000, 9000}, {9820, 9000}}, {1000}},
                    OnsetCase{"JustAfterTheSecondWindow", 44100, 100000, {{1000, 9000}, {9821, 9000}}, {1000, 9821}},
                    OnsetCase{"BetweenTheWindows", 44100, 100000, {{1000, 9000}, {5410, 9000}}, {1000}},
                    OnsetCase{"ContinuousPassage", 44100, 100000, loudRun(1000, 50000), {1000}},
                    OnsetCase{"TooLateToStart", 44100, 100000, {{95590, 9000}}, {}},
                    OnsetCase{"LastPossibleStart", 44100, 100000, {{95589, 9000}}, {95589}},
                    OnsetCase{"NotLongerThanTheHold", 44100, 4410, {{10, 9000}}, {}},
                    OnsetCase{"ZeroHoldMakesEveryLoudSampleAnOnset", 5, 10, {{3, 9000}, {4, 9000}, {6, 9000}},
                              {3, 4, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnsetDetection, MaskMarksSamplesAboveTheThreshold) {
    WaveFile wave;
    wave.sampleRate = 44100;
    // -32768 has no positive counterpart in 16 bits, so a magnitude taken in that width would come
    // out wrong.
    wave.samples = {5500, 5501, -5500, -5501, -32768, 0};
    wave.sampleCount = 6;
    PitchAnalyzer analyzer;
    analyzer.detectOnsets(wave);
    std::vector<bool> loud;
    for (std::uint32_t i = 0; i < 6; ++i) loud.push_back(analyzer.isLoud(i));
    EXPECT_EQ(loud, (std::vector<bool>{false, true, false, true, true, false}));
    // Sample i is bit i of its 64-bit word, lowest bit first: samples 1, 3 and 4 give 0b011010.
    EXPECT_EQ(analyzer.onsetMask, (std::vector<std::uint64_t>{0b011010}));
}

} // namespace
