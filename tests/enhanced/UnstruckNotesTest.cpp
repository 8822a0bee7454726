#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "enhanced/TrackedNotes.h"
#include "enhanced/UnstruckNoteGolden.h"
#include "enhanced/UnstruckNotes.h"

namespace {

constexpr int lowestKey = 40;
constexpr std::size_t keys = 48;
constexpr std::uint32_t steps = 200;
constexpr double stepSeconds = 0.02;
constexpr int c3 = 48;
constexpr int c4 = 60;
constexpr int e4 = 64;
const float timbre[6] = {};

struct Recording {
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    NoteProbabilities probabilities{keys, steps};

    // The note model hears key sound from firstStep to before endStep; the
    // estimator finds it there at strength (0: not at all).
    void sound(int key, std::uint32_t firstStep, std::uint32_t endStep, float strength, float sounding) {
        for (std::uint32_t step = firstStep; step < endStep; ++step) {
            tracks.strengths.at(step, static_cast<std::size_t>(key - lowestKey)) = toShortFloat(strength);
            probabilities.set(step, static_cast<std::size_t>(key - lowestKey), sounding, 0.0f);
        }
    }

    void onset(int key, std::uint32_t step, float probability) {
        probabilities.addOnsetPeaks({OnsetPeak{step, static_cast<std::uint32_t>(key - lowestKey), probability}});
        probabilities.orderOnsetPeaks();
    }
};

std::vector<TrackedNote> notesOf(const std::vector<TrackedNote>& notes, int key) {
    std::vector<TrackedNote> found;
    for (const TrackedNote& note : notes)
        if (note.key == key) found.push_back(note);
    return found;
}

double always(const float*) { return 1.0; }
double never(const float*) { return 0.0; }
// Sure of a stretch of half a second or more (its length is the second sign).
double longStretches(const float* features) { return features[1] >= 0.5f ? 1.0 : 0.0; }

// E4 begins at step 50 and lasts to 99 of 200. C4 sounds from a step near
// it without a note of its own: where it sounds long and surely enough (6
// steps at a mean of 0.4 by default), rising at most 10 steps after that
// onset or 2 before it, it is weighed as a note begun at E4's onset; with
// no onset of another note there, at the nearest weak onset of its own in
// that reach; not where it sounds in half the steps or more (a steady tone
// such as hum).
TEST(UnstruckNotes, AKeyThatSoundsWithoutANoteIsWeighedFromTheOnsetBesideIt) {
    struct Case {
        const char* what;
        std::uint32_t rise;
        std::uint32_t end;
        float sounding;
        std::uint32_t dip;     // three steps from here sound faintly (0: none)
        bool ownNote;          // a note of C4 covers the sound
        std::uint32_t ownPeak; // a weak onset of C4 (0: none)
        double onset;          // where the candidate begins (-1: no candidate)
    };
    const Case cases[] = {
        {"entering with the chord", 54, 100, 0.8f, 0, false, 0, 50.0},
        {"exactly long enough", 54, 60, 0.8f, 0, false, 0, 50.0},
        {"too short", 54, 59, 0.8f, 0, false, 0, -1.0},
        {"not sure enough", 54, 100, 0.35f, 0, false, 0, -1.0},
        {"rising as late as may be", 60, 100, 0.8f, 0, false, 0, 50.0},
        {"rising too late", 61, 100, 0.8f, 0, false, 0, -1.0},
        {"rising too late, with a weak onset of its own", 61, 100, 0.8f, 0, false, 58, 58.0},
        {"its own weak onset too far", 61, 100, 0.8f, 0, false, 64, -1.0},
        {"another note's onset before its own", 54, 100, 0.8f, 0, false, 53, 50.0},
        {"rising just before the onset", 48, 100, 0.8f, 0, false, 0, 50.0},
        {"rising too early", 47, 100, 0.8f, 0, false, 0, -1.0},
        {"a faint dip of two steps bridged", 54, 100, 0.8f, 70, false, 0, 50.0},
        {"a note of its key already there", 54, 100, 0.8f, 0, true, 0, -1.0},
        {"a steady tone, sounding through most of the recording", 52, 200, 0.8f, 0, false, 0, -1.0},
    };
    for (const Case& c : cases) {
        Recording recording;
        recording.sound(e4, 50, 100, 1.0f, 0.9f);
        recording.sound(c4, c.rise, c.end, 2.0f, c.sounding);
        if (c.dip > 0) recording.sound(c4, c.dip, c.dip + 2, 0.0f, 0.1f);
        if (c.ownPeak > 0) recording.onset(c4, c.ownPeak, 0.05f);
        std::vector<TrackedNote> notes = {trackedNote(e4, 50.0, 99)};
        notes[0].onsetProbability = 0.7f;
        if (c.ownNote) notes.insert(notes.begin(), trackedNote(c4, 54.0, 99));
        const auto candidates =
            unstruckCandidates(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds);
        ASSERT_EQ(candidates.size(), c.onset < 0 ? 0u : 1u) << c.what;
        if (c.onset < 0) continue;
        const UnstruckCandidate& candidate = candidates[0];
        EXPECT_EQ(candidate.note.key, c4) << c.what;
        EXPECT_DOUBLE_EQ(candidate.note.onsetStep, c.onset) << c.what;
        EXPECT_EQ(candidate.riseStep, c.rise) << c.what;
        EXPECT_EQ(candidate.note.lastStep, c.end - 1) << c.what;
        const bool own = c.ownPeak > 0 && c.onset == c.ownPeak;
        EXPECT_FLOAT_EQ(candidate.features[16], own ? 0.05f : 0.7f) << c.what;    // the onset's probability
        EXPECT_FLOAT_EQ(candidate.features[19], own) << c.what;                   // whether it is the key's own
        EXPECT_FLOAT_EQ(candidate.features[13], 0.0f) << c.what;                  // no note an octave up
        EXPECT_NEAR(candidate.features[6], (c.rise - c.onset) * stepSeconds, 1e-6) << c.what;
    }
}

// The signs of the notes sounding with a stretch: C3 an octave below C4
// sounds from E4's onset, and C4's last note ended 20 steps before it.
TEST(UnstruckNotes, TheSignsReadTheNotesAroundTheStretch) {
    Recording recording;
    recording.sound(e4, 50, 100, 1.0f, 0.9f);
    recording.sound(c3, 50, 100, 4.0f, 0.9f);
    recording.sound(c4, 54, 100, 2.0f, 0.8f);
    std::vector<TrackedNote> notes = {trackedNote(c3, 50.0, 99), trackedNote(c4, 10.0, 29), trackedNote(e4, 50.0, 99)};
    notes[0].peak = 4.0f;
    notes[2].peak = 1.0f;
    const auto candidates =
        unstruckCandidates(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds);
    ASSERT_EQ(candidates.size(), 1u);
    const float* f = candidates[0].features;
    EXPECT_FLOAT_EQ(f[0], -0.75f);                              // C4, three quarters of an octave under A4
    EXPECT_NEAR(f[1], 46 * stepSeconds, 1e-6);                  // its length
    const auto kept = [&](int key) { return recording.probabilities.sounding(60, static_cast<std::size_t>(key - lowestKey)); };
    EXPECT_FLOAT_EQ(f[2], kept(c4));                            // its sounding
    EXPECT_FLOAT_EQ(f[7], 1.0f);                                // found throughout
    EXPECT_NEAR(f[8], std::log10(2.0 / 4.0), 1e-3);             // against C3, the loudest
    EXPECT_FLOAT_EQ(f[10], 1.0f);                               // a note an octave below
    EXPECT_FLOAT_EQ(f[11], 0.0f);
    EXPECT_FLOAT_EQ(f[15], 2.0f);                               // two notes at the onset
    EXPECT_NEAR(f[17], 20 * stepSeconds, 1e-6);                 // since C4's last note
    EXPECT_FLOAT_EQ(f[21], kept(c3));                           // C3 sounds over its start
}

// What the verdict takes is added with what was measured of its sound;
// what it does not, is not.
TEST(UnstruckNotes, TheVerdictDecidesWhichStretchesBecomeNotes) {
    struct Case {
        const char* what;
        UnstruckVerdict verdict;
        std::uint32_t end;
        bool added;
    };
    const Case cases[] = {
        {"taken", always, 100, true},
        {"refused", never, 100, false},
        {"long enough for the verdict", longStretches, 79, true},
        {"too short for the verdict", longStretches, 78, false},
    };
    for (const Case& c : cases) {
        Recording recording;
        recording.sound(e4, 50, 100, 1.0f, 0.9f);
        recording.sound(c4, 54, c.end, 2.0f, 0.8f);
        std::vector<TrackedNote> notes = {trackedNote(e4, 50.0, 99)};
        addUnstruckNotes(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds, {}, c.verdict);
        const std::vector<TrackedNote> found = notesOf(notes, c4);
        ASSERT_EQ(found.size(), c.added ? 1u : 0u) << c.what;
        if (!c.added) continue;
        EXPECT_EQ(notes.front().key, c4) << c.what; // still in the order of keys
        EXPECT_DOUBLE_EQ(found[0].onsetStep, 50.0) << c.what;
        EXPECT_EQ(found[0].firstStep, 50u) << c.what;
        EXPECT_EQ(found[0].lastStep, c.end - 1) << c.what;
        EXPECT_FLOAT_EQ(found[0].peak, 2.0f) << c.what;
        EXPECT_EQ(found[0].foundSteps, c.end - 54) << c.what;
        EXPECT_FLOAT_EQ(found[0].onsetProbability, 0.0f) << c.what;
    }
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
        Recording recording;
        recording.sound(e4, 50, 100, 1.0f, 0.9f);
        recording.sound(c4, 55, 100, 2.0f, 0.8f);
        std::vector<TrackedNote> notes = {trackedNote(c4, c.earlierOnset, c.earlierLast), trackedNote(e4, 50.0, 99)};
        addUnstruckNotes(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds, {}, always);
        const std::vector<TrackedNote> found = notesOf(notes, c4);
        ASSERT_EQ(found.size(), 2u) << c.what;
        EXPECT_EQ(found[0].lastStep + 1, found[1].firstStep) << c.what;
        EXPECT_EQ(found[1].firstStep, c.newFirst) << c.what;
        EXPECT_DOUBLE_EQ(found[1].onsetStep, c.newFirst) << c.what;
        EXPECT_EQ(found[1].lastStep, 99u) << c.what;
    }
}

TEST(UnstruckNotes, TheVerdictMatchesItsTraining) {
    static_assert(std::size(unstruck_note_golden::inputs) == std::size(unstruck_note_golden::verdicts));
    for (std::size_t i = 0; i < std::size(unstruck_note_golden::verdicts); ++i)
        EXPECT_NEAR(unstruckNoteProbability(unstruck_note_golden::inputs[i]), unstruck_note_golden::verdicts[i], 1e-5) << i;
}

} // namespace
