#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/Transcription.h"
#include "enhanced/TuningEstimation.h"
#include "tools/Synth.h"

namespace {

constexpr std::uint32_t rate = 16000;
const Timbre piano{{1.0, 0.5, 0.3, 0.2, 0.1}, 1.5};

double keyHz(int key, double cents) {
    return keyFrequency(key) * std::pow(2.0, cents / 1200.0);
}

// A melody over held chords, every note played at each of the layers'
// distances from its key (cents sharp).
CompactSignal music(const std::vector<double>& layers) {
    const int melody[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 67};
    const int chords[3][3] = {{48, 55, 64}, {53, 57, 65}, {43, 55, 62}};
    std::vector<SynthNote> notes;
    for (const double cents : layers) {
        for (int i = 0; i < 12; ++i) notes.push_back({keyHz(melody[i], cents), 0.2 + 0.5 * i, 0.45, 0.5});
        for (int c = 0; c < 3; ++c)
            for (const int key : chords[c]) notes.push_back({keyHz(key, cents), 0.2 + 2.0 * c, 1.9, 0.3});
    }
    std::vector<double> mix(static_cast<std::size_t>(6.5 * rate), 0.0);
    addNotes(mix, notes, piano, rate);
    return compacted(std::vector<float>(mix.begin(), mix.end()), rate);
}

struct TuningCase {
    const char* name;
    std::vector<double> layers;
    double expected;
};

void PrintTo(const TuningCase& tuning, std::ostream* os) { *os << tuning.name; }

class TuningEstimationTest : public testing::TestWithParam<TuningCase> {};

TEST_P(TuningEstimationTest, FindsHowFarTheMusicLiesFromTheKeys) {
    EXPECT_NEAR(estimateTuningCents(music(GetParam().layers)), GetParam().expected, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuningEstimationTest,
    testing::Values(TuningCase{"InTune", {0.0}, 0.0},
                    // Within the keys' reach, left alone (the models learned such renders).
                    TuningCase{"SlightlySharp", {6.0}, 0.0}, TuningCase{"Sharp", {30.0}, 30.0},
                    TuningCase{"Flat", {-20.0}, -20.0},
                    // Nearer a key than the one between: the keys above.
                    TuningCase{"NearlyAQuarterToneFlat", {-45.0}, -45.0},
                    // Layers a few cents either side, as an ensemble patch has.
                    TuningCase{"Ensemble", {-6.0, 6.0}, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Mains hum (60 Hz and its next two harmonics, 40 dB under the music)
// through music and a long rest after it: in the rest the hum's peaks, at
// 47 and 49 cents flat of F#3 and B3, are the only ones, and they are no
// tuning.
TEST(TuningEstimation, HumThroughTheRestsIsNoTuning) {
    for (const double cents : {0.0, 30.0}) {
        std::vector<float> samples = music({cents}).values();
        samples.resize(samples.size() + 20 * rate, 0.0f);
        for (std::size_t i = 0; i < samples.size(); ++i)
            for (const double hz : {60.0, 120.0, 180.0})
                samples[i] += static_cast<float>(0.002 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
        EXPECT_NEAR(estimateTuningCents(compacted(samples, rate)), cents, 2.0) << cents << " cents";
    }
}

// A test tone has one partial and nothing else: the window's side lobes
// beside it stand far above a clean signal's noise, yet are no pitch (they
// made a 200 Hz tone read 27 cents flat of G#3). Within 4 cents: one
// peak's place, read between the padded spectrum's bins, is all there is.
TEST(TuningEstimation, APureToneReadsItsOwnDistanceFromItsKey) {
    for (const double hz : {199.0, 200.0, 201.0, 445.0, 1000.0}) {
        std::vector<float> samples(3 * rate);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(8000.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
        const double cents = 1200.0 * std::log2(hz / 440.0);
        const double fromKey = cents - 100.0 * std::round(cents / 100.0);
        EXPECT_NEAR(estimateTuningCents(compacted(samples, rate)), fromKey, 4.0) << hz << " Hz";
    }
}

// A synthesiser's tone with its aliases 55 dB under it, more of them in a
// frame than the tone has partials, and not on the keys' grid: they are no
// tuning (a triangle wave's A6 read 45 cents sharp and lost its note).
TEST(TuningEstimation, FaintAliasesOfAToneAreNoTuning) {
    std::vector<float> samples(3 * rate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = 8000.0 * std::sin(2.0 * M_PI * 1760.0 * t);
        for (int alias = 0; alias < 12; ++alias) value += 14.0 * std::sin(2.0 * M_PI * (160.0 + 320.0 * alias) * t);
        samples[i] = static_cast<float>(value);
    }
    EXPECT_EQ(estimateTuningCents(compacted(samples, rate)), 0.0);
}

TEST(TuningEstimation, NoiseAndSilenceHaveNoPitch) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> samples(5 * rate);
    for (float& sample : samples) sample = noise(random);
    EXPECT_EQ(estimateTuningCents(compacted(samples, rate)), 0.0);
    EXPECT_EQ(estimateTuningCents(compacted(std::vector<float>(5 * rate, 0.0f), rate)), 0.0);
    EXPECT_EQ(estimateTuningCents(CompactSignal{}), 0.0);
}

} // namespace
