#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "enhanced/TrackedNotes.h"
#include "enhanced/UnstruckNotes.h"

namespace {

constexpr int lowestKey = 40;
constexpr double stepSeconds = 0.02;
constexpr int c4 = 60;
constexpr int e4 = 64;

struct Recording {
    KeyMatrix<ShortFloat> strengths;
    NoteProbabilities probabilities;

    explicit Recording(std::uint32_t steps) : strengths(48, steps), probabilities(48, steps) {}

    void sound(int key, std::uint32_t firstStep, std::uint32_t endStep, float strength, float sounding) {
        for (std::uint32_t step = firstStep; step < endStep; ++step) {
            strengths.at(step, static_cast<std::size_t>(key - lowestKey)) = toShortFloat(strength);
            probabilities.set(step, static_cast<std::size_t>(key - lowestKey), sounding, 0.0f);
        }
    }
};

std::vector<TrackedNote> notesOf(const std::vector<TrackedNote>& notes, int key) {
    std::vector<TrackedNote> found;
    for (const TrackedNote& note : notes)
        if (note.key == key) found.push_back(note);
    return found;
}

// E4 begins at step 50 and lasts to 99 of 200. C4 sounds from a step near
// it without a note of its own: where it sounds long and surely enough (20
// steps at a mean of 0.6 by default), rising at most 10 steps after that
// onset or 2 before it, it is a note begun at E4's onset, unless it sounds
// in half the steps or more (a steady tone such as hum).
TEST(UnstruckNotes, AKeyThatSoundsWithoutAnOnsetBeginsWithTheNoteBesideIt) {
    struct Case {
        const char* what;
        std::uint32_t rise;
        std::uint32_t end;
        float sounding;
        std::uint32_t dip; // three steps from here sound faintly (0: none)
        bool ownNote;      // a note of C4 covers the sound
        bool isNote;
    };
    const Case cases[] = {
        {"entering with the chord", 54, 100, 0.8f, 0, false, true},
        {"exactly long enough", 54, 74, 0.8f, 0, false, true},
        {"too short", 54, 73, 0.8f, 0, false, false},
        {"not sure enough", 54, 100, 0.55f, 0, false, false},
        {"rising as late as may be", 60, 100, 0.8f, 0, false, true},
        {"rising too late", 61, 100, 0.8f, 0, false, false},
        {"rising just before the onset", 48, 100, 0.8f, 0, false, true},
        {"rising too early", 47, 100, 0.8f, 0, false, false},
        {"a faint dip of two steps bridged", 54, 100, 0.8f, 70, false, true},
        {"a note of its key already there", 54, 100, 0.8f, 0, true, false},
        {"a steady tone, sounding through most of the recording", 52, 200, 0.8f, 0, false, false},
    };
    for (const Case& c : cases) {
        Recording recording(200);
        recording.sound(e4, 50, 100, 1.0f, 0.9f);
        recording.sound(c4, c.rise, c.end, 2.0f, c.sounding);
        if (c.dip > 0) recording.sound(c4, c.dip, c.dip + 2, 0.0f, 0.1f);
        std::vector<TrackedNote> notes = {trackedNote(e4, 50.0, 99)};
        if (c.ownNote) notes.insert(notes.begin(), trackedNote(c4, 54.0, 99));
        addUnstruckNotes(notes, recording.strengths, recording.probabilities, lowestKey, stepSeconds);
        const std::vector<TrackedNote> found = notesOf(notes, c4);
        ASSERT_EQ(found.size(), c.isNote || c.ownNote ? 1u : 0u) << c.what;
        if (!c.isNote) continue;
        EXPECT_EQ(notes.front().key, c4) << c.what; // still in the order of keys
        EXPECT_DOUBLE_EQ(found[0].onsetStep, 50.0) << c.what;
        EXPECT_EQ(found[0].firstStep, 50u) << c.what;
        EXPECT_EQ(found[0].lastStep, c.end - 1) << c.what;
        EXPECT_FLOAT_EQ(found[0].peak, 2.0f) << c.what;
        EXPECT_EQ(found[0].foundSteps, c.end - std::max(c.rise, 50u) - (c.dip > 0 ? 2 : 0)) << c.what;
        EXPECT_FLOAT_EQ(found[0].onsetProbability, 0.0f) << c.what;
    }
}

// A sound three faint steps apart is two stretches, each too short.
TEST(UnstruckNotes, AFaintDipOfThreeStepsPartsTheSound) {
    Recording recording(200);
    recording.sound(e4, 50, 100, 1.0f, 0.9f);
    recording.sound(c4, 54, 90, 2.0f, 0.8f);
    recording.sound(c4, 70, 73, 0.0f, 0.1f);
    std::vector<TrackedNote> notes = {trackedNote(e4, 50.0, 99)};
    addUnstruckNotes(notes, recording.strengths, recording.probabilities, lowestKey, stepSeconds);
    EXPECT_TRUE(notesOf(notes, c4).empty());
}

// C4 was held before the chord and sounds again in it (a voice that keeps
// its key): the note before ends at the chord's onset, where enough of it
// is left; one that began with the chord's onset keeps its steps, and the
// new one follows it.
TEST(UnstruckNotes, ANoteOfTheKeyRingingIntoTheChordEndsAtItsOnset) {
    struct Case {
        const char* what;
        double earlierOnset;
        std::uint32_t earlierLast;
        std::uint32_t newFirst;
    };
    const Case cases[] = {
        {"held before the chord", 10.0, 52, 50},
        {"begun just before the chord", 49.0, 52, 53},
    };
    for (const Case& c : cases) {
        Recording recording(200);
        recording.sound(e4, 50, 100, 1.0f, 0.9f);
        recording.sound(c4, 55, 100, 2.0f, 0.8f);
        std::vector<TrackedNote> notes = {trackedNote(c4, c.earlierOnset, c.earlierLast), trackedNote(e4, 50.0, 99)};
        addUnstruckNotes(notes, recording.strengths, recording.probabilities, lowestKey, stepSeconds);
        const std::vector<TrackedNote> found = notesOf(notes, c4);
        ASSERT_EQ(found.size(), 2u) << c.what;
        EXPECT_EQ(found[0].lastStep + 1, found[1].firstStep) << c.what;
        EXPECT_EQ(found[1].firstStep, c.newFirst) << c.what;
        EXPECT_DOUBLE_EQ(found[1].onsetStep, c.newFirst) << c.what;
        EXPECT_EQ(found[1].lastStep, 99u) << c.what;
    }
}

} // namespace
