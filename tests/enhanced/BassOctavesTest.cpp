#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "enhanced/BassOctaves.h"
#include "enhanced/TrackedNotes.h"

namespace {

constexpr int lowestKey = 24;
constexpr int c3 = 48;
constexpr std::uint32_t steps = 100;

struct Recording {
    KeyMatrix<ShortFloat> strengths{48, steps};
    NoteProbabilities probabilities{48, steps};

    void sound(int key, std::uint32_t firstStep, std::uint32_t endStep, float sounding, float strength = 0.0f) {
        for (std::uint32_t step = firstStep; step < endStep; ++step) {
            probabilities.set(step, static_cast<std::size_t>(key - lowestKey), sounding, 0.0f);
            strengths.at(step, static_cast<std::size_t>(key - lowestKey)) = toShortFloat(strength);
        }
    }
};

// A note found on C3 from step 20 to 59, its sound taken for C3 by the
// estimator; the note model hears C2 sound beside it. The note is C2's where
// C2 sounds surely enough (0.3, and half of the note's own) and no note of
// C2 overlaps it, unless C2's pitch is found in half the recording (a
// steady tone such as hum) or the note is not a bass note.
TEST(BassOctaves, ALowNoteWhoseOctaveBelowSoundsIsThatKeys) {
    struct Case {
        const char* what;
        int key;
        float belowSounding;
        float ownSounding;
        int otherBelow;          // the first step of a note of the octave below (-1: none)
        std::uint32_t steadyEnd; // the octave below's pitch found from step 0 to here
        bool lowered;
    };
    const Case cases[] = {
        {"the bass an octave up", c3, 0.8f, 0.9f, -1, 0, true},
        {"half as sure", c3, 0.45f, 0.9f, -1, 0, true},
        {"not half as sure", c3, 0.4f, 0.9f, -1, 0, false},
        {"not sure enough", c3, 0.25f, 0.4f, -1, 0, false},
        {"a note of the octave below overlaps it", c3, 0.8f, 0.9f, 50, 0, false},
        {"a note of the octave below after it", c3, 0.8f, 0.9f, 60, 0, true},
        {"the octave below steady", c3, 0.8f, 0.9f, -1, 50, false},
        {"the octave below found less than half the time", c3, 0.8f, 0.9f, -1, 49, true},
        {"no bass note", 55, 0.8f, 0.9f, -1, 0, false},
        {"the lowest bass note", 54, 0.8f, 0.9f, -1, 0, true},
    };
    for (const Case& c : cases) {
        Recording recording;
        recording.sound(c.key, 20, 60, c.ownSounding, 1.0f);
        recording.sound(c.key - 12, 20, 60, c.belowSounding);
        if (c.steadyEnd > 0) recording.sound(c.key - 12, 0, c.steadyEnd, c.belowSounding, 1.0f);
        std::vector<TrackedNote> notes = {trackedNote(c.key, 20.0, 59, 40)};
        if (c.otherBelow >= 0)
            notes.push_back(trackedNote(c.key - 12, c.otherBelow, static_cast<std::uint32_t>(c.otherBelow) + 20));
        lowerBassOctaves(notes, recording.strengths, recording.probabilities, lowestKey);
        ASSERT_EQ(notes.size(), c.otherBelow >= 0 ? 2u : 1u) << c.what;
        const bool lowered = std::any_of(notes.begin(), notes.end(), [&](const TrackedNote& n) {
            return n.key == c.key - 12 && n.firstStep == 20;
        });
        EXPECT_EQ(lowered, c.lowered) << c.what;
        // Sorted by key and step as the stages after it expect.
        for (std::size_t i = 1; i < notes.size(); ++i)
            EXPECT_TRUE(notes[i - 1].key < notes[i].key || notes[i - 1].firstStep <= notes[i].firstStep) << c.what;
    }
}

} // namespace
