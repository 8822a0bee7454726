// The C++ inference of the note activation gives what the training program
// computed with the same weights, so model file and code cannot drift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "enhanced/NoteActivation.h"
#include "enhanced/NoteActivationGolden1.h"
#include "enhanced/NoteActivationGolden2.h"
#include "enhanced/NoteActivationGolden3.h"
#include "enhanced/NoteActivationGolden4.h"
#include "enhanced/NoteActivationGolden5.h"
#include "enhanced/NoteActivationGolden6.h"
#include "enhanced/NoteActivationGolden7.h"
#include "enhanced/NoteActivationGolden8.h"
#include "enhanced/NoteActivationGolden9.h"
#include "enhanced/NoteActivationGolden10.h"

namespace {

// Each model's outputs on its golden inputs.
template <std::size_t Count, std::size_t Inputs>
void expectGolden(std::size_t member, const float (&inputs)[Count][Inputs], const double (&expected)[Count][3]) {
    ASSERT_EQ(noteModels[member].inputs, Inputs);
    for (std::size_t i = 0; i < Count; ++i) {
        const Activation activation = memberActivation(member, inputs[i]);
        EXPECT_NEAR(activation.sounding, expected[i][0], 1e-5) << i;
        EXPECT_NEAR(activation.onset, expected[i][1], 1e-5) << i;
        EXPECT_NEAR(activation.offset, expected[i][2], 1e-5) << i;
    }
}

TEST(NoteActivation, GivesTheTrainingProgramsOutputs) {
    static_assert(noteModelCount == 10);
    expectGolden(0, goldenActivationInputs1, goldenActivations1);
    expectGolden(1, goldenActivationInputs2, goldenActivations2);
    expectGolden(2, goldenActivationInputs3, goldenActivations3);
    expectGolden(3, goldenActivationInputs4, goldenActivations4);
    expectGolden(4, goldenActivationInputs5, goldenActivations5);
    expectGolden(5, goldenActivationInputs6, goldenActivations6);
    expectGolden(6, goldenActivationInputs7, goldenActivations7);
    expectGolden(7, goldenActivationInputs8, goldenActivations8);
    expectGolden(8, goldenActivationInputs9, goldenActivations9);
    expectGolden(9, goldenActivationInputs10, goldenActivations10);
}

// The models that do not read the memory are handed every feature but it,
// in order: the average is the models' on their own inputs (the offset the
// first offsetModelCount models').
TEST(NoteActivation, EachModelReadsItsOwnFeatures) {
    float features[activationFeatureCount];
    for (std::size_t i = 0; i < activationFeatureCount; ++i) features[i] = goldenActivationInputs3[0][i];
    const std::size_t memory = activationFeatureCount - timbreFeatures - memoryFeatures;
    float withoutMemory[activationFeatureCount - memoryFeatures];
    for (std::size_t i = 0, j = 0; i < activationFeatureCount; ++i)
        if (i < memory || i >= memory + memoryFeatures) withoutMemory[j++] = features[i];
    double sounding = 0.0;
    double offset = 0.0;
    for (std::size_t m = 0; m < noteModelCount; ++m) {
        const Activation own =
            memberActivation(m, noteModels[m].inputs < activationFeatureCount ? withoutMemory : features);
        sounding += own.sounding;
        if (m < offsetModelCount) offset += own.offset;
    }
    const Activation average = noteActivation(features);
    EXPECT_NEAR(average.sounding, sounding / noteModelCount, 1e-6);
    EXPECT_NEAR(average.offset, offset / offsetModelCount, 1e-6);
}

// Rows weighed together, in batches and what is left of them, give each
// row's activation to the bit.
TEST(NoteActivation, BatchesGiveEachRowsActivation) {
    constexpr std::size_t rows = 2 * activationBatchRows + 5;
    std::vector<float> features(rows * activationFeatureCount);
    const std::size_t goldenRows = std::size(goldenActivationInputs3);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t i = 0; i < activationFeatureCount; ++i)
            features[r * activationFeatureCount + i] =
                goldenActivationInputs3[r % goldenRows][i] + 0.01f * static_cast<float>(r / goldenRows);
    std::vector<Activation> together(rows);
    noteActivations(features.data(), rows, together.data());
    for (std::size_t r = 0; r < rows; ++r) {
        const Activation alone = noteActivation(features.data() + r * activationFeatureCount);
        EXPECT_EQ(together[r].onset, alone.onset) << r;
        EXPECT_EQ(together[r].sounding, alone.sounding) << r;
        EXPECT_EQ(together[r].offset, alone.offset) << r;
    }
}

// A key is read step after step through one window that keeps its
// logarithms while the level holds: the features must be those taken
// afresh, where the level changes (a loud note comes and goes), where
// steps are skipped, and at the recording's ends.
TEST(NoteActivation, WindowGivesTheFeaturesTakenAfresh) {
    constexpr std::size_t keys = 30;
    constexpr std::uint32_t steps = 400;
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    KeyMatrix<ShortFloat>& strengths = tracks.strengths;
    KeyMatrix<ShortFloat>& presences = tracks.presences;
    for (std::uint32_t step = 0; step < steps; ++step) {
        tracks.flux[step] = static_cast<float>(step % 17);
        for (std::size_t key = 0; key < keys; ++key) {
            const float swell = 1.0f + std::sin(0.05f * static_cast<float>(step) + static_cast<float>(key));
            const bool loud = key == 7 && step >= 150 && step < 170;
            strengths.at(step, key) = toShortFloat((step + key) % 5 == 0 ? 0.0f : (loud ? 80.0f : swell));
            presences.at(step, key) = toShortFloat(1.5f * swell);
            tracks.rises.at(step, key) = static_cast<std::uint8_t>((step * 7 + key) % 11);
        }
    }
    const ActivationFeatures features(tracks, 40, 0.02);
    ActivationFeatures::Window window;
    for (std::size_t key : {0u, 7u, 8u, 29u})
        for (std::uint32_t step = 0; step < steps; step += step % 50 == 49 ? 3 : 1) {
            float kept[activationFeatureCount];
            float fresh[activationFeatureCount];
            features.of(key, step, kept, window);
            ActivationFeatures::Window empty;
            features.of(key, step, fresh, empty);
            for (std::size_t i = 0; i < activationFeatureCount; ++i)
                ASSERT_EQ(kept[i], fresh[i]) << "key " << key << " step " << step << " feature " << i;
        }
}

// The recording's timbre is read where a note clearly sounds: a melody
// whose every note has a salient octave below, and found there on three
// steps in four, with a tail of soft steps that have no octave at all.
// Every key and step sees the same values.
TEST(NoteActivation, TimbreIsTheRecordingsAtItsClearSteps) {
    constexpr std::size_t keys = 40;
    constexpr std::uint32_t steps = 300;
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    for (std::uint32_t step = 0; step < steps; ++step) {
        const std::size_t key = 14 + step / 25 % 6;
        const bool soft = step >= 200;
        tracks.strengths.at(step, key) = toShortFloat(soft ? 0.1f : 10.0f);
        tracks.presences.at(step, key) = toShortFloat(soft ? 0.1f : 10.0f);
        if (soft) continue;
        tracks.presences.at(step, key - 12) = toShortFloat(5.0f);
        tracks.presences.at(step, key + 12) = toShortFloat(1.0f);
        if (step % 4 != 0) tracks.strengths.at(step, key - 12) = toShortFloat(2.0f);
    }
    const ActivationFeatures features(tracks, 40, 0.02);
    const std::size_t timbre = activationFeatureCount - timbreFeatures;
    ActivationFeatures::Window window;
    float first[activationFeatureCount];
    features.of(0, 0, first, window);
    EXPECT_NEAR(first[timbre], std::log10(0.5), 0.01) << "the octave below at half the note's salience";
    EXPECT_NEAR(first[timbre + 1], std::log10(0.1), 0.01) << "the octave above at a tenth";
    EXPECT_NEAR(first[timbre + 2], -4.0, 0.01) << "nothing at the twelfth";
    EXPECT_FLOAT_EQ(first[timbre + 4], 0.75f) << "a pitch found an octave below on three clear steps in four";
    EXPECT_FLOAT_EQ(first[timbre + 5], 0.0f) << "and never above";
    for (auto [key, step] : {std::pair<std::size_t, std::uint32_t>{39, 299}, {15, 120}}) {
        float other[activationFeatureCount];
        features.of(key, step, other, window);
        for (std::size_t i = timbre; i < activationFeatureCount; ++i) EXPECT_EQ(other[i], first[i]) << i;
    }
}

// A key remembers its loudest salience and strength over the second before
// its context: a note that rang there and stopped, and one whose presence
// only swells, as a vibrato's does.
TEST(NoteActivation, MemoryIsTheSecondBeforeTheContext) {
    constexpr std::size_t keys = 20;
    constexpr std::uint32_t steps = 300;
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    for (std::uint32_t step = 0; step < steps; ++step) tracks.strengths.at(step, 3) = toShortFloat(10.0f); // the level
    for (std::uint32_t step = 100; step < 150; ++step) {
        tracks.strengths.at(step, 7) = toShortFloat(step == 120 ? 5.0f : 1.0f);
        tracks.presences.at(step, 7) = toShortFloat(2.0f);
    }
    const ActivationFeatures features(tracks, 40, 0.02);
    const std::size_t memory = activationFeatureCount - timbreFeatures - memoryFeatures;
    const auto remembered = [&](std::uint32_t step) {
        float row[activationFeatureCount];
        ActivationFeatures::Window window;
        features.of(7, step, row, window);
        return std::pair{row[memory], row[memory + 1]};
    };
    const float none = std::log10(1e-4f);
    for (const auto& [step, presence, strength] : {std::tuple{100u, none, none},
                                                   {128u, std::log10(0.2f), std::log10(0.1f)}, // 120 in the context
                                                   {129u, std::log10(0.2f), std::log10(0.5f)},
                                                   {170u, std::log10(0.2f), std::log10(0.5f)},
                                                   {199u, std::log10(0.2f), std::log10(0.1f)}, // only 149 left
                                                   {200u, none, none}}) {
        const auto [p, s] = remembered(step);
        EXPECT_NEAR(p, presence, 1e-3) << "step " << step;
        EXPECT_NEAR(s, strength, 1e-3) << "step " << step;
    }
}

} // namespace

// The band patch holds the spectrum around the key in decades against the
// loudest band within bandLevelSteps, from bandPatchBelow keys under it to
// bandPatchAbove over it, the floor where there is no key or nothing
// sounds, and the recording's first step for the steps before it.
TEST(NoteActivation, BandPatchIsTheSpectrumAroundTheKeyAgainstTheLoudestNearby) {
    constexpr std::size_t keys = 70;
    constexpr std::uint32_t steps = 200;
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    for (std::uint32_t step = 0; step < steps; ++step) tracks.bands.at(step, 30) = toShortFloat(1.0f);
    tracks.bands.at(40, 50) = toShortFloat(10.0f);  // 30 steps after step 10: within reach
    tracks.bands.at(150, 50) = toShortFloat(10.0f); // 51 steps after step 99: beyond
    const ActivationFeatures features(tracks, 40, 0.02);
    const auto at = [](std::size_t offset, int apart) {
        return offset * (bandPatchBelow + bandPatchAbove + 1) + static_cast<std::size_t>(apart + bandPatchBelow);
    };
    constexpr std::size_t now = 1; // bandPatchOffsets[1] is the step itself
    static_assert(bandPatchOffsets[now] == 0);
    float patch[bandPatchSize];
    features.bandPatch(30, 10, patch);
    EXPECT_NEAR(patch[at(now, 0)], -1.0f, 1e-5f); // against the 10 at step 40
    features.bandPatch(30, 40, patch);
    EXPECT_NEAR(patch[at(now, 20)], 0.0f, 1e-5f); // key 50 is the loudest
    EXPECT_NEAR(patch[at(0, 20)], bandFloorDecades, 1e-5f); // two steps before, nothing sounds there
    features.bandPatch(30, 99, patch);
    EXPECT_NEAR(patch[at(now, 0)], 0.0f, 1e-5f);  // both 10s are beyond reach
    EXPECT_NEAR(patch[at(now, 1)], bandFloorDecades, 1e-5f);
    features.bandPatch(0, 0, patch);
    EXPECT_EQ(patch[at(now, -1)], bandFloorDecades);  // no key below the lowest
    EXPECT_EQ(patch[at(0, 30)], patch[at(now, 30)]);  // two steps before the first is the first
}
