/*
 * Runs analysisSettingsProblem over a table of settings and recording sizes and compares each
 * returned message with the expected one. Every row becomes a test of its own: the fixture hands
 * it to the one test body, which copies it into a new analyzer and wave and makes a single call,
 * so rows share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

struct SettingsCase {
    const char* name;
    double minFrequency;
    double maxFrequency;
    std::int32_t tonesPerOctave;
    double frameSeconds;
    std::uint32_t sampleRate;
    // Compared in full, so a change to a message's wording or to a number in it must be made in
    // the table too.
    std::string problem;
    // Last and defaulted, so that only the rows about the amount of work need to give it.
    std::uint32_t sampleCount = 0;
};

// GoogleTest finds this through the argument's namespace and prints the row's name on a failure
// instead of its raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class SettingsCheckTest : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsCheckTest, SaysWhySettingsCannotBeAnalysed) {
    PitchAnalyzer analyzer;
    analyzer.minFrequency = GetParam().minFrequency;
    analyzer.maxFrequency = GetParam().maxFrequency;
    analyzer.tonesPerOctave = GetParam().tonesPerOctave;
    analyzer.frameSeconds = GetParam().frameSeconds;
    // Only the rate and the count are filled in, so a row can stand for hours of sound without
    // holding any samples.
    WaveFile wave;
    wave.sampleRate = GetParam().sampleRate;
    wave.sampleCount = GetParam().sampleCount;
    EXPECT_EQ(analysisSettingsProblem(analyzer, wave), GetParam().problem);
}

// Comparisons such as nan <= 0 are false, so range checks alone would let this value through; it
// has its own row.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Several rows sit on both sides of a limit: 0.1 s at rate 10 is a frame of 1 sample, at rate 20
// it is 2. The hour over the piano has about 349 tones and 36000 frames, some 12.6 million
// products; frames of a millisecond make that 1.26 billion, past the 50 million allowed. The
// megahertz row's frame of 100000 samples fits its 200000, while the last row's frame of 200000
// exceeds its 100000. The names become test names, so they must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCheckTest,
    testing::Values(
        SettingsCase{"Usual", 80, 1000, 12, 0.1, 44100, ""},
        SettingsCase{"SingleFrequency", 440, 440, 1, 0.1, 44100, ""},
        SettingsCase{"ZeroMinimum", 0, 1000, 12, 0.1, 44100, "Minimalni frekvence musi byt vetsi nez 0"},
        SettingsCase{"NegativeMinimum", -5, 1000, 12, 0.1, 44100, "Minimalni frekvence musi byt vetsi nez 0"},
        SettingsCase{"MaximumBelowMinimum", 1000, 80, 12, 0.1, 44100,
                     "Maximalni frekvence nesmi byt mensi nez minimalni frekvence"},
        SettingsCase{"NoTones", 80, 1000, 0, 0.1, 44100, "Pocet tonu v oktave musi byt alespon 1"},
        SettingsCase{"NegativeTones", 80, 1000, -12, 0.1, 44100, "Pocet tonu v oktave musi byt alespon 1"},
        SettingsCase{"NotANumber", nan, 1000, 12, 0.1, 44100, "Parametry analyzy musi byt konecna cisla"},
        SettingsCase{"InfiniteMaximum", 80, inf, 12, 0.1, 44100, "Parametry analyzy musi byt konecna cisla"},
        SettingsCase{"HugeGrid", 80, 1000, 2000000, 0.1, 44100, "Frekvencni mrizka by mela prilis mnoho tonu"},
        SettingsCase{"FrameOfOneSample", 80, 1000, 12, 0.1, 10, "Ramec analyzy musi mit alespon 2 vzorky"},
        SettingsCase{"NoSampleRate", 80, 1000, 12, 0.1, 0, "Ramec analyzy musi mit alespon 2 vzorky"},
        SettingsCase{"FrameOfTwoSamples", 8, 10, 12, 0.1, 20, ""},
        SettingsCase{"MaximumAtHalfTheRate", 80, 22050, 12, 0.1, 44100, ""},
        SettingsCase{"MaximumAboveHalfTheRate", 80, 22050.5, 12, 0.1, 44100,
                     "Maximalni frekvence nesmi byt vyssi nez polovina vzorkovaci frekvence souboru, tedy 22050 Hz"},
        SettingsCase{"HalfOfAnOddRate", 80, 4000, 12, 0.1, 7999,
                     "Maximalni frekvence nesmi byt vyssi nez polovina vzorkovaci frekvence souboru, tedy 3999.5 Hz"},
        SettingsCase{"FrameBeyond32Bits", 80, 1000, 12, 1e6, 44100, "Ramec analyzy je prilis dlouhy"},
        SettingsCase{"FrameOfTenSeconds", 80, 1000, 12, 10, 48000, "Ramec analyzy je prilis dlouhy"},
        // Budgets: an hour over the piano's range at 48 tones per octave passes.
        SettingsCase{"HourOverThePianoAt48", 27.5, 4186, 48, 0.1, 48000, "", 3600u * 48000},
        SettingsCase{"TwoHoursOfAFineGrid", 20, 20000, 48, 0.1, 48000,
                     "Analyza by byla prilis narocna: mrizka tonu krat pocet vzorku prekracuje 100000000000", 7200u * 48000},
        SettingsCase{"MegahertzHeaderWithAFineGrid", 20, 40, 4095, 0.1, 1000000,
                     "Analyza by byla prilis narocna: mrizka tonu krat delka ramce prekracuje 100000000", 200000},
        SettingsCase{"HourOfMillisecondFrames", 27.5, 4186, 48, 0.001, 48000,
                     "Analyza by byla prilis narocna: mrizka tonu krat pocet ramcu prekracuje 50000000", 3600u * 48000},
        // A frame longer than the recording correlates nothing: no kernel is made.
        SettingsCase{"LongFrameOfAShortFile", 20, 40, 4095, 0.2, 1000000, "", 100000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
