#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "enhanced/OctaveNoteGolden.h"
#include "enhanced/OctaveNotes.h"
#include "enhanced/TrackedNotes.h"

namespace {

constexpr int lowestKey = 24;
constexpr std::size_t keys = 48; // up to B4
constexpr std::uint32_t steps = 100;
constexpr double stepSeconds = 0.02;
const float timbre[6] = {};

struct Recording {
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    NoteProbabilities probabilities{keys, steps};

    // The note model hears key sound from firstStep to before endStep; the
    // estimator finds it there at strength (0: not at all).
    void sound(int key, std::uint32_t firstStep, std::uint32_t endStep, float sounding, float strength = 0.0f) {
        for (std::uint32_t step = firstStep; step < endStep; ++step) {
            probabilities.set(step, static_cast<std::size_t>(key - lowestKey), sounding, 0.0f);
            tracks.strengths.at(step, static_cast<std::size_t>(key - lowestKey)) = toShortFloat(strength);
        }
    }
};

std::vector<int> shiftsOf(const std::vector<OctaveCandidate>& candidates, std::size_t index) {
    std::vector<int> shifts;
    for (const OctaveCandidate& candidate : candidates)
        if (candidate.index == index) shifts.push_back(candidate.shift);
    return shifts;
}

// A note from step 20 to 59 is weighed at each of its octaves in the keys
// there are, unless a note of that key overlaps it or the key's pitch is
// steady (found in half the recording or more).
TEST(OctaveNotes, CandidatesAreTheOctavesWhereNoNoteSoundsAndNoToneIsSteady) {
    struct Case {
        const char* what;
        int key;
        int otherKey;            // a note of this key from otherFirst (0: none)
        std::uint32_t otherFirst;
        int steadyKey;           // this key's pitch found from step 0 to steadyEnd (0: none)
        std::uint32_t steadyEnd;
        std::vector<int> shifts;
    };
    const Case cases[] = {
        {"both octaves free", 48, 0, 0, 0, 0, {-12, 12}},
        {"a note of the octave below overlaps it", 48, 36, 50, 0, 0, {12}},
        {"a note of the octave above after it", 48, 60, 60, 0, 0, {-12, 12}},
        {"the octave above steady", 48, 0, 0, 60, 50, {-12}},
        {"the octave above found in less than half", 48, 0, 0, 60, 49, {-12, 12}},
        {"no octave below in the keys", 30, 0, 0, 0, 0, {12}},
        {"no octave above in the keys", 65, 0, 0, 0, 0, {-12}},
    };
    for (const Case& c : cases) {
        Recording recording;
        recording.sound(c.key, 20, 60, 0.64f, 1.0f);
        recording.sound(c.key - 12 >= lowestKey ? c.key - 12 : c.key, 20, 60, c.key - 12 >= lowestKey ? 0.16f : 0.64f,
                        c.key - 12 >= lowestKey ? 0.0f : 1.0f);
        if (c.steadyKey) recording.sound(c.steadyKey, 0, c.steadyEnd, 0.0f, 1.0f);
        std::vector<TrackedNote> notes = {trackedNote(c.key, 20.0, 59, 40)};
        if (c.otherKey) notes.push_back(trackedNote(c.otherKey, c.otherFirst, c.otherFirst + 20));
        const auto candidates =
            octaveCandidates(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds);
        EXPECT_EQ(shiftsOf(candidates, 0), c.shifts) << c.what;
        for (const OctaveCandidate& candidate : candidates) {
            if (candidate.index != 0) continue;
            EXPECT_EQ(candidate.features[0], candidate.shift / 12) << c.what;
            EXPECT_NEAR(candidate.features[3], 0.64f, 1e-6) << c.what;                            // the key's sounding
            EXPECT_NEAR(candidate.features[4], candidate.shift < 0 ? 0.16f : 0.0f, 1e-6) << c.what; // the octave's
        }
    }
}

// With a verdict that weighs how much surer the octave sounds than the note's
// own key: a note moves to the octave that reaches the threshold (the likelier
// of two), keeps what was measured of it, and a note whose octave another
// note moved to first stays.
TEST(OctaveNotes, NotesMoveToTheOctaveTheVerdictFindsLikelyTheSurestFirst) {
    const OctaveVerdict surer = [](const float* f) { return 0.5 + static_cast<double>(f[4] - f[3]); };
    struct Case {
        const char* what;
        float below, own, above;
        int movedTo;
    };
    const Case cases[] = {
        {"the octave below sounds", 0.64f, 0.36f, 0.0f, 36},
        {"the octave above sounds", 0.0f, 0.36f, 0.64f, 60},
        {"both, the octave above surer", 0.49f, 0.36f, 0.64f, 60},
        {"neither surer than the note", 0.16f, 0.36f, 0.16f, 48},
    };
    for (const Case& c : cases) {
        Recording recording;
        recording.sound(36, 20, 60, c.below);
        recording.sound(48, 20, 60, c.own, 1.0f);
        recording.sound(60, 20, 60, c.above);
        TrackedNote note = trackedNote(48, 20.0, 59, 40);
        note.peak = 3.0f;
        note.onsetProbability = 0.7f;
        std::vector<TrackedNote> notes = {note};
        moveOctaveNotes(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds, {}, surer);
        ASSERT_EQ(notes.size(), 1u) << c.what;
        EXPECT_EQ(notes[0].key, c.movedTo) << c.what;
        EXPECT_EQ(notes[0].peak, 3.0f) << c.what;
        EXPECT_EQ(notes[0].onsetProbability, 0.7f) << c.what;
        EXPECT_EQ(notes[0].firstStep, 20u) << c.what;
        EXPECT_EQ(notes[0].lastStep, 59u) << c.what;
    }

    // C4 and C2 both belong on C3, C2 more surely: it moves, and C4 stays
    // (though it comes first); the notes end up sorted by key.
    Recording recording;
    recording.sound(36, 20, 60, 0.16f, 1.0f);
    recording.sound(48, 20, 60, 0.81f);
    recording.sound(60, 20, 60, 0.36f, 1.0f);
    std::vector<TrackedNote> notes = {trackedNote(60, 20.0, 59, 40), trackedNote(36, 20.0, 59, 40)};
    moveOctaveNotes(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds, {}, surer);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].key, 48);
    EXPECT_EQ(notes[1].key, 60);
}

TEST(OctaveNotes, VerdictGivesTheTrainingProgramsOutputs) {
    static_assert(std::size(octave_note_golden::inputs) == std::size(octave_note_golden::verdicts));
    for (std::size_t i = 0; i < std::size(octave_note_golden::verdicts); ++i)
        EXPECT_NEAR(octaveNoteProbability(octave_note_golden::inputs[i]), octave_note_golden::verdicts[i], 1e-5) << i;
}

} // namespace
