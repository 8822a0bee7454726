#include <gtest/gtest.h>

#include <vector>

#include "enhanced/NoteDecoding.h"

namespace {

constexpr double stepSeconds = 0.02;

struct Probabilities : KeyActivations {
    Probabilities() : KeyActivations{std::vector<float>(60, 0.0f), std::vector<float>(60, 0.0f), std::vector<float>(60, 0.0f)} {}

    Probabilities& sounds(std::size_t from, std::size_t to, float p = 0.9f) {
        for (std::size_t s = from; s <= to; ++s) sounding[s] = p;
        return *this;
    }
    Probabilities& begins(std::size_t at, float p = 0.8f) {
        onset[at] = p;
        return *this;
    }
    Probabilities& ends(std::size_t at, float p = 0.8f) {
        offset[at] = p;
        return *this;
    }
};

} // namespace

// A note begins at a peak of the onset probability where the key sounds,
// lasts while it sounds (a short dip bridged) and ends at the key's next
// onset (a key struck again is two notes, the first ending before the
// second) or where it is let go, though it rings on.
TEST(NoteDecoding, OnsetPeaksBeginNotesThatLastWhileTheKeySounds) {
    Probabilities p;
    p.sounds(10, 40).begins(10).begins(11, 0.5f).begins(25);
    p.sounding[18] = 0.2f; // a dip of one step
    const std::vector<TrackedNote> notes = decodeKey(p, 60, stepSeconds);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].key, 60);
    EXPECT_EQ(notes[0].firstStep, 10u);
    EXPECT_GT(notes[0].onsetStep, 10.0); // the parabola leans towards step 11
    EXPECT_LT(notes[0].onsetStep, 10.5);
    EXPECT_EQ(notes[0].lastStep, 24u);
    EXPECT_EQ(notes[1].firstStep, 25u);
    EXPECT_EQ(notes[1].lastStep, 40u);

    // Seemingly let go at step 33: where the sound fades within 0.4 s after
    // it, the ring is not the note; where it goes on, nothing was let go.
    p.ends(33);
    EXPECT_EQ(decodeKey(p, 60, stepSeconds).back().lastStep, 32u);
    p.sounds(41, 59);
    EXPECT_EQ(decodeKey(p, 60, stepSeconds).back().lastStep, 59u);
}

// Inside a sounding note only a clear onset begins another: a vibrato's or
// a bow change's weak onset does not split it, a restrike does.
TEST(NoteDecoding, OnlyClearOnsetsSplitASoundingNote) {
    for (const auto& [onset, notes] : {std::pair{0.12f, 1u}, std::pair{0.4f, 2u}}) {
        Probabilities p;
        p.sounds(10, 40).begins(10).begins(25, onset);
        EXPECT_EQ(decodeKey(p, 60, stepSeconds).size(), notes) << "onset " << onset;
        // Where the key was silent, the weak onset begins a note of its own.
        p.sounding[24] = 0.0f;
        p.sounding[23] = 0.0f;
        p.sounding[22] = 0.0f;
        EXPECT_EQ(decodeKey(p, 60, stepSeconds).size(), 2u) << "onset " << onset;
    }
}

// No note without an onset, nor at an onset where the key does not sound,
// nor one shorter than the shortest; a long silence ends a note.
TEST(NoteDecoding, SoundWithoutOnsetsAndOnsetsWithoutSoundGiveNoNotes) {
    Probabilities unstruck;
    unstruck.sounds(5, 50);
    EXPECT_TRUE(decodeKey(unstruck, 60, stepSeconds).empty());

    Probabilities silent;
    silent.begins(20);
    EXPECT_TRUE(decodeKey(silent, 60, stepSeconds).empty());

    Probabilities blip;
    blip.begins(20).sounds(20, 21);
    EXPECT_TRUE(decodeKey(blip, 60, stepSeconds).empty());

    Probabilities ended;
    ended.begins(10).sounds(10, 20).sounds(30, 40);
    const std::vector<TrackedNote> notes = decodeKey(ended, 60, stepSeconds);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].lastStep, 20u);
}
