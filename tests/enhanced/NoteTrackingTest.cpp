#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "enhanced/NoteTracking.h"

namespace {

constexpr double stepSeconds = 0.02;
constexpr std::uint32_t steps = 200;

// The notes of keys from lowest on, from their strengths and presences per
// step (a step's keys side by side).
std::vector<TrackedNote> trackIn(const std::vector<float>& strengths, const std::vector<float>& presences,
                                 const std::vector<double>& onsets, std::size_t keys = 1, int lowest = 60,
                                 const TrackingSettings& settings = {}) {
    KeyMatrix<float> strengthMatrix(keys, steps);
    KeyMatrix<ShortFloat> presenceMatrix(keys, steps);
    for (std::size_t i = 0; i < strengths.size(); ++i) {
        strengthMatrix.values()[i] = strengths[i];
        presenceMatrix.values()[i] = toShortFloat(presences[i]);
    }
    return trackNotes(strengthMatrix, presenceMatrix, onsets, lowest, stepSeconds, settings);
}

// One key's strength per step: a note from step 10 to 100 with a silent
// dip of 10 steps at 50 (longer than a bridged gap), and a blip of 12
// steps at 150. Its presence follows the strength.
std::vector<TrackedNote> track(const std::vector<double>& onsets) {
    std::vector<float> strengths(steps, 0.0f);
    for (std::uint32_t s = 10; s <= 100; ++s) strengths[s] = s >= 50 && s < 60 ? 0.0f : 1000.0f;
    for (std::uint32_t s = 150; s < 162; ++s) strengths[s] = 800.0f;
    return trackIn(strengths, strengths, onsets);
}

// The strengths of several keys (lowest to highest) per step, each sounding
// where set; presences follow the strengths.
class Voices {
public:
    Voices(int lowest, int highest)
        : lowest_(lowest), keys_(static_cast<std::size_t>(highest - lowest + 1)), strengths_(keys_ * steps, 0.0f) {}

    Voices& set(int key, std::uint32_t from, std::uint32_t to, float strength = 1000.0f) {
        for (std::uint32_t s = from; s <= to; ++s) strengths_[s * keys_ + static_cast<std::size_t>(key - lowest_)] = strength;
        return *this;
    }

    // The notes of key tracked with onsets at steps 10 and 60.
    std::vector<TrackedNote> notesOf(int key) const {
        const std::vector<TrackedNote> notes = trackIn(strengths_, strengths_, {10.0, 60.0}, keys_, lowest_);
        std::vector<TrackedNote> ofKey;
        std::copy_if(notes.begin(), notes.end(), std::back_inserter(ofKey), [&](const TrackedNote& n) { return n.key == key; });
        return ofKey;
    }

private:
    int lowest_;
    std::size_t keys_;
    std::vector<float> strengths_;
};

} // namespace

// Where the whole spectrum shows no onset, the restart after the dip is the
// same note and the blip is flicker; onsets there make both notes.
TEST(NoteTracking, NotesAwayFromOnsetsJoinOrDrop) {
    const std::vector<TrackedNote> alone = track({10.0});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_NEAR(alone[0].onsetStep, 10.0, 2.0); // the track's own attack, this near the onset
    EXPECT_GE(alone[0].lastStep, 100u);

    const std::vector<TrackedNote> attacked = track({10.0, 60.0, 150.0});
    ASSERT_EQ(attacked.size(), 3u);
    EXPECT_NEAR(attacked[0].onsetStep, 10.0, 2.0);
    EXPECT_NEAR(attacked[1].onsetStep, 60.0, 2.0);
    EXPECT_NEAR(attacked[2].onsetStep, 150.0, 2.0);
}

// The recording's start begins what sounds there, though it is no detected
// onset; a short note later, away from any onset, is dropped unless the
// settings let notes that short stand alone.
TEST(NoteTracking, TheStartSupportsANoteAndTheSettingsReachTheRules) {
    std::vector<float> strengths(steps, 0.0f);
    for (std::uint32_t s = 0; s < 15; ++s) strengths[s] = 1000.0f;
    for (std::uint32_t s = 100; s < 115; ++s) strengths[s] = 1000.0f;
    const std::vector<TrackedNote> notes = trackIn(strengths, strengths, {});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_LT(notes[0].onsetStep, 2.0);
    TrackingSettings lenient;
    lenient.unsupportedShortestSeconds = 0.2;
    EXPECT_EQ(trackIn(strengths, strengths, {}, 1, 60, lenient).size(), 2u);
}

// A note found well after the onset at which its key began to sound (and
// held) begins at that onset; one whose key dipped after the onset begins
// where it rose again.
TEST(NoteTracking, LateNotesGoBackToTheOnsetSinceWhichTheyHeld) {
    std::vector<float> strengths(steps, 0.0f);
    std::vector<float> presences(steps, 0.0f);
    for (std::uint32_t s = 60; s < 150; ++s) strengths[s] = 1000.0f;
    for (std::uint32_t s = 30; s < 150; ++s) presences[s] = 900.0f;
    const std::vector<TrackedNote> held = trackIn(strengths, presences, {30.0});
    ASSERT_EQ(held.size(), 1u);
    EXPECT_DOUBLE_EQ(held[0].onsetStep, 30.0);

    for (std::uint32_t s = 40; s < 50; ++s) presences[s] = 100.0f;
    const std::vector<TrackedNote> dipped = trackIn(strengths, presences, {30.0});
    ASSERT_EQ(dipped.size(), 1u);
    EXPECT_NEAR(dipped[0].onsetStep, 50.0, 2.0);
}

// An onset just after a short note has ended is another note's: the note
// keeps its own start rather than being moved past its end.
TEST(NoteTracking, NoNoteBeginsAfterItsEnd) {
    std::vector<float> strengths(steps, 0.0f);
    for (std::uint32_t s = 100; s < 110; ++s) strengths[s] = 1000.0f;
    const std::vector<TrackedNote> notes = trackIn(strengths, strengths, {113.0});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0].onsetStep, 100.0, 2.0);
    EXPECT_LE(notes[0].onsetStep, notes[0].lastStep);

    // Nor is it moved so near its end that less than the shortest note is
    // left (here to 6 of its 12 steps, by an onset it would otherwise take).
    std::fill(strengths.begin(), strengths.end(), 0.0f);
    for (std::uint32_t s = 105; s <= 116; ++s) strengths[s] = 1000.0f;
    const std::vector<TrackedNote> late = trackIn(strengths, strengths, {111.0});
    ASSERT_EQ(late.size(), 1u);
    EXPECT_LT(late[0].onsetStep, 108.0);
}

// A short note an octave above a low note that begins with it is taken for
// the low note's octave partial speaking first, unless its key sounded just
// before: then it is the upper voice played again over the new low note.
TEST(NoteTracking, AnUpperVoicePlayedAgainOverANewLowNoteStays) {
    Voices voices(48, 60);
    voices.set(48, 60, 150).set(60, 60, 80);
    EXPECT_TRUE(voices.notesOf(60).empty()); // alone, the short octave is the low note's attack

    voices.set(60, 10, 53).set(60, 54, 59, 100.0f); // the old note fades as the new one comes
    EXPECT_EQ(voices.notesOf(60).size(), 2u);
}

// A note let go ends at its release, where its strength halves within
// 0.2 s, 40 ms early for the ring after it: here at step 40 of a tail that
// lingers at a tenth; a key struck again while its ring sounds begins a new
// note. A note that fades (a piano's decay, 4 % a step)
// lasts while it stays within -36 dB of the strongest.
TEST(NoteTracking, ANoteEndsAtItsReleaseOrWhenItFades) {
    std::vector<float> released(steps, 0.0f), fading(steps, 0.0f);
    for (std::uint32_t s = 10; s < 70; ++s) released[s] = s < 40 ? 1000.0f : 100.0f;
    for (std::uint32_t s = 10; s < steps; ++s) fading[s] = 1000.0f * std::pow(0.96f, static_cast<float>(s - 10));
    const std::vector<TrackedNote> a = trackIn(released, released, {10.0});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].lastStep, 37u);
    // Struck again three times while the ring of the last stroke sounds:
    // four notes, each ending at its own release.
    std::vector<float> restruck(steps, 0.0f);
    for (std::uint32_t s = 10; s < 110; ++s) restruck[s] = (s - 10) % 25 < 12 ? 1000.0f : 150.0f;
    const std::vector<TrackedNote> c = trackIn(restruck, restruck, {10.0, 35.0, 60.0, 85.0});
    ASSERT_EQ(c.size(), 4u);
    for (std::size_t n = 0; n < c.size(); ++n) EXPECT_EQ(c[n].lastStep, 10 + 25 * n + 9) << n;
    const std::vector<TrackedNote> b = trackIn(fading, fading, {10.0});
    ASSERT_EQ(b.size(), 1u);
    // 0.96^n reaches -36 dB (1.6 %) after 101 steps.
    EXPECT_NEAR(b[0].lastStep, 110.0, 2.0);
}

// A note moves to a detected onset a little after its own start only where
// the recording's onsets are reliable (here, not where the many onsets of a
// flute's vibrato come between), and never to the start of the recording.
TEST(NoteTracking, OnlyReliableOnsetsMoveANoteLater) {
    std::vector<float> strengths(steps, 0.0f);
    for (std::uint32_t s = 20; s <= 120; ++s) strengths[s] = 1000.0f;
    const auto startWith = [&](const std::vector<double>& onsets) {
        const std::vector<TrackedNote> notes = trackIn(strengths, strengths, onsets);
        EXPECT_EQ(notes.size(), 1u);
        return notes.empty() ? -1.0 : notes[0].onsetStep;
    };
    const double own = startWith({});
    EXPECT_NEAR(own, 20.0, 2.0);
    EXPECT_DOUBLE_EQ(startWith({own + 5.0}), own + 5.0);
    EXPECT_DOUBLE_EQ(startWith({own + 5.0, 45.0, 60.0, 75.0, 90.0}), own);
}

// Four voices; at step 60 the two lower ones move to C3 and G3 (48, 55).
// C4 (60) is then covered by C3's partials and its track ends soon after:
// with a voice missing and no note beside it beginning, it goes on with C3.
// Where a note a step from it begins instead, its voice moved there.
TEST(NoteTracking, AVoiceCoveredByItsOctaveBelowGoesOn) {
    const auto lastOfC4 = [](bool voiceMoves) {
        Voices voices(48, 64);
        voices.set(50, 10, 59).set(53, 10, 59).set(60, 10, 70).set(64, 10, 150).set(48, 60, 150).set(55, 60, 150);
        if (voiceMoves) voices.set(62, 60, 150);
        const std::vector<TrackedNote> c4 = voices.notesOf(60);
        return c4.empty() ? 0u : c4.front().lastStep;
    };
    EXPECT_GE(lastOfC4(false), 145u);
    EXPECT_LT(lastOfC4(true), 80u);
}

// At step 60 the bass moves from C3 to G2 (43) and the alto from E4 to D4
// (62), the twelfth of G2, which G2's partials cover: no track of D4. A
// voice went missing and E4's voice moved to no note beside it, so it moved
// to D4. Where E4's voice is seen moving to F4 (and G4 is what ended), no D4
// is added.
TEST(NoteTracking, AVoiceCoveredByANewLowNoteIsAdded) {
    const auto notesOfD4 = [](bool altoSeenMoving) {
        Voices voices(43, 67);
        voices.set(48, 10, 59).set(43, 60, 150).set(55, 10, 150).set(64, 10, 59);
        voices.set(64, 110, 150); // the alto back on E4: D4 ends there
        if (altoSeenMoving)
            voices.set(65, 60, 150).set(67, 10, 59);
        else
            voices.set(67, 10, 150);
        return voices.notesOf(62);
    };
    const std::vector<TrackedNote> added = notesOfD4(false);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].onsetStep, 60.0, 2.0);
    EXPECT_NEAR(added[0].lastStep, 109.0, 3.0);
    EXPECT_TRUE(notesOfD4(true).empty());
}

// The same, where the track lost the tenor for a while before the onset, so
// that as many notes sound just before it as after: four voices usually
// sound, so one is still missing.
TEST(NoteTracking, AVoiceIsMissingAgainstTheUsualCount) {
    Voices voices(43, 67);
    voices.set(48, 10, 59).set(55, 10, 45).set(55, 60, 150).set(64, 10, 59).set(67, 10, 150).set(43, 60, 150);
    const std::vector<TrackedNote> added = voices.notesOf(62);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0].onsetStep, 60.0, 2.0);
}

// Four voices hold a chord; at step 60 a fifth, short note begins. An
// octave above one of the voices, it is that voice's partial; elsewhere it
// is a note.
TEST(NoteTracking, AShortOvertoneBeyondTheUsualVoicesIsDropped) {
    const auto keeps = [](int shortKey) {
        Voices voices(48, 76);
        for (int key : {48, 55, 64, 67}) voices.set(key, 10, 150);
        voices.set(shortKey, 60, 71);
        return !voices.notesOf(shortKey).empty();
    };
    EXPECT_FALSE(keeps(76)); // E5 over E4
    EXPECT_TRUE(keeps(75));
}
