#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "enhanced/NoteActivation.h"
#include "enhanced/RepeatGolden.h"
#include "enhanced/RepeatedKeys.h"
#include "enhanced/TrackedNotes.h"

namespace {

constexpr int lowestKey = 40;
constexpr double stepSeconds = 0.02;
constexpr float timbre[timbreFeatures] = {};
// The verdict's own features follow the note-end verdict's.
constexpr std::size_t onsetFeature = noteEndFeatureCount + 2;
constexpr std::size_t attackOnsetFeature = noteEndFeatureCount + 3;
constexpr std::size_t restrikeFeature = noteEndFeatureCount + 4;
constexpr std::size_t weakOnsetsFeature = noteEndFeatureCount + 5; // a second, the largest other, how many nearby

struct Recording {
    KeyMatrix<ShortFloat> strengths;
    KeyMatrix<std::uint8_t> rises;
    NoteProbabilities probabilities;

    explicit Recording(std::uint32_t steps) : strengths(48, steps), rises(48, steps), probabilities(48, steps) {}

    static std::size_t index(int key) { return static_cast<std::size_t>(key - lowestKey); }

    void sound(int key, std::uint32_t firstStep, std::uint32_t endStep, float strength) {
        for (std::uint32_t step = firstStep; step < endStep; ++step) {
            strengths.at(step, index(key)) = toShortFloat(strength);
            probabilities.set(step, index(key), 0.9f, 0.0f);
        }
    }
};

// C4 (60) sounds from step 10 to 99. Inside it other notes begin at 50 and
// 51 (one place: a chord), the note model hears a release at 30 and a
// weak onset of C4 at 70 (one at 80 is too faint to be a place, and the
// one at 11 is the note's own). The onset at 12 and the one at 98 lie too
// near the note's ends to part it.
struct Fixture {
    Recording recording{200};
    std::vector<TrackedNote> notes = {trackedNote(60, 10.0, 99), trackedNote(64, 12.0, 40), trackedNote(67, 50.0, 99),
                                      trackedNote(62, 51.0, 99), trackedNote(55, 98.0, 120)};

    Fixture() {
        recording.sound(60, 10, 50, 3.0f);
        recording.sound(60, 50, 100, 2.0f);
        recording.probabilities.set(30, Recording::index(60), 0.9f, 0.1f);
        recording.probabilities.addOnsetPeaks({{80, 20, 0.015f}, {70, 20, 0.05f}, {70, 21, 0.4f}, {11, 20, 0.6f}});
        recording.probabilities.orderOnsetPeaks();
        for (TrackedNote& note : notes) note.peak = 3.0f;
        notes[0].onsetProbability = 0.8f;
    }

    void part(float threshold) {
        RepeatSettings settings;
        settings.threshold = threshold;
        partRepeats(notes, recording.strengths, recording.rises, recording.probabilities, lowestKey, timbre, stepSeconds,
                    settings);
    }
};

TEST(RepeatedKeys, PlacesAreOtherOnsetsReleasesAndWeakOnsetsInsideTheNote) {
    Fixture fixture;
    std::vector<std::uint32_t> steps;
    for (const RepeatPlace& place : repeatPlaces(fixture.notes, fixture.recording.strengths, fixture.recording.rises,
                                                 fixture.recording.probabilities, lowestKey, timbre, stepSeconds)) {
        if (place.index != 0) continue;
        steps.push_back(place.step);
        EXPECT_EQ(place.features[restrikeFeature], place.step == 70 ? 1.0f : 0.0f) << place.step;
        EXPECT_FLOAT_EQ(place.features[onsetFeature], place.step == 70 ? 0.05f : 0.0f) << place.step;
        EXPECT_FLOAT_EQ(place.features[attackOnsetFeature], 0.8f) << place.step;
    }
    EXPECT_EQ(steps, (std::vector<std::uint32_t>{30, 50, 70}));
}

// The weak onsets after the note's own (70 and 80 in its 1.8 s): the
// largest away from the place, and those within 0.4 s of it but not at it.
TEST(RepeatedKeys, WeakOnsetsAroundAPlaceAreCounted) {
    Fixture fixture;
    struct Expected {
        std::uint32_t step;
        float largestOther;
        float nearby;
    };
    const Expected expected[] = {{30, 0.05f, 0.0f}, {50, 0.05f, 1.0f}, {70, 0.015f, 1.0f}};
    std::size_t seen = 0;
    for (const RepeatPlace& place : repeatPlaces(fixture.notes, fixture.recording.strengths, fixture.recording.rises,
                                                 fixture.recording.probabilities, lowestKey, timbre, stepSeconds)) {
        if (place.index != 0) continue;
        ASSERT_LT(seen, std::size(expected));
        const Expected& e = expected[seen++];
        EXPECT_EQ(place.step, e.step);
        EXPECT_FLOAT_EQ(place.features[weakOnsetsFeature], 2.0f / 1.8f) << place.step;
        EXPECT_FLOAT_EQ(place.features[weakOnsetsFeature + 1], e.largestOther) << place.step;
        EXPECT_FLOAT_EQ(place.features[weakOnsetsFeature + 2], e.nearby) << place.step;
    }
    EXPECT_EQ(seen, std::size(expected));
}

TEST(RepeatedKeys, ANoteIsPartedAtLikelyPlacesApart) {
    Fixture fixture;
    fixture.part(0.0f);
    std::vector<TrackedNote> parts;
    for (const TrackedNote& note : fixture.notes)
        if (note.key == 60) parts.push_back(note);
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.firstStep < b.firstStep; });
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_DOUBLE_EQ(parts[0].onsetStep, 10.0);
    EXPECT_FLOAT_EQ(parts[0].onsetProbability, 0.8f);
    const std::uint32_t firsts[] = {10, 30, 50, 70};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].firstStep, firsts[i]) << i;
        EXPECT_EQ(parts[i].lastStep, i + 1 < parts.size() ? firsts[i + 1] - 1 : 99u) << i;
        EXPECT_FLOAT_EQ(parts[i].peak, i < 2 ? 3.0f : 2.0f) << i;
        if (i == 0) continue;
        EXPECT_DOUBLE_EQ(parts[i].onsetStep, firsts[i]) << i;
        EXPECT_EQ(parts[i].onsetProbability, 0.0f) << i;
    }
}

TEST(RepeatedKeys, UnlikelyRepeatsLeaveTheNotesAsTheyAre) {
    Fixture fixture;
    const std::vector<TrackedNote> before = fixture.notes;
    fixture.part(1.1f);
    ASSERT_EQ(fixture.notes.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(fixture.notes[i].firstStep, before[i].firstStep) << i;
        EXPECT_EQ(fixture.notes[i].lastStep, before[i].lastStep) << i;
    }
}

// The C++ inference gives what the training program computed with the
// same weights, so model file and code cannot drift.
TEST(RepeatedKeys, VerdictGivesTheTrainingProgramsOutputs) {
    static_assert(std::size(repeat_golden::inputs) == std::size(repeat_golden::verdicts));
    for (std::size_t i = 0; i < std::size(repeat_golden::verdicts); ++i)
        EXPECT_NEAR(repeatProbability(repeat_golden::inputs[i]), repeat_golden::verdicts[i], 1e-5) << i;
}

TEST(RepeatedKeys, OnsetPeaksAreReadByKeyWithinReach) {
    NoteProbabilities probabilities(8, 100);
    probabilities.addOnsetPeaks({{40, 3, 0.3f}, {10, 3, 0.2f}, {12, 3, 0.5f}, {11, 4, 0.9f}});
    probabilities.orderOnsetPeaks();
    EXPECT_FLOAT_EQ(probabilities.onsetPeak(11, 3, 1), 0.5f);
    EXPECT_FLOAT_EQ(probabilities.onsetPeak(9, 3, 1), 0.2f);
    EXPECT_FLOAT_EQ(probabilities.onsetPeak(10, 3, 0), 0.2f);
    EXPECT_FLOAT_EQ(probabilities.onsetPeak(11, 3, 0), 0.0f);
    EXPECT_FLOAT_EQ(probabilities.onsetPeak(0, 3, 5), 0.0f);
    EXPECT_FLOAT_EQ(probabilities.onsetPeak(40, 4, 50), 0.9f);
    EXPECT_FLOAT_EQ(probabilities.onsetPeak(11, 5, 50), 0.0f);
}

} // namespace
