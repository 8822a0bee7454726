#include <gtest/gtest.h>

#include <vector>

#include "enhanced/NoteTracking.h"

namespace {

constexpr double stepSeconds = 0.02;
constexpr std::uint32_t steps = 200;

// One key's strength per step: a note from step 10 to 100 with a silent
// dip of 10 steps at 50 (longer than a bridged gap), and a blip of 12
// steps at 150. Its presence follows the strength.
std::vector<TrackedNote> track(const std::vector<double>& onsets) {
    std::vector<float> strengths(steps, 0.0f);
    for (std::uint32_t s = 10; s <= 100; ++s) strengths[s] = s >= 50 && s < 60 ? 0.0f : 1000.0f;
    for (std::uint32_t s = 150; s < 162; ++s) strengths[s] = 800.0f;
    return trackNotes(strengths, strengths, onsets, 1, steps, 60, stepSeconds);
}

} // namespace

// Where the whole spectrum shows no onset, the restart after the dip is the
// same note and the blip is flicker; onsets there make both notes.
TEST(NoteTracking, NotesAwayFromOnsetsJoinOrDrop) {
    const std::vector<TrackedNote> alone = track({0.0, 10.0});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_NEAR(alone[0].onsetStep, 10.0, 2.0); // the track's own attack, this near the onset
    EXPECT_GE(alone[0].lastStep, 100u);

    const std::vector<TrackedNote> attacked = track({0.0, 10.0, 60.0, 150.0});
    ASSERT_EQ(attacked.size(), 3u);
    EXPECT_NEAR(attacked[0].onsetStep, 10.0, 2.0);
    EXPECT_NEAR(attacked[1].onsetStep, 60.0, 2.0);
    EXPECT_NEAR(attacked[2].onsetStep, 150.0, 2.0);
}

// A note found well after the onset at which its key began to sound (and
// held) begins at that onset; one whose key dipped after the onset begins
// where it rose again.
TEST(NoteTracking, LateNotesGoBackToTheOnsetSinceWhichTheyHeld) {
    std::vector<float> strengths(steps, 0.0f);
    std::vector<float> presences(steps, 0.0f);
    for (std::uint32_t s = 60; s < 150; ++s) strengths[s] = 1000.0f;
    for (std::uint32_t s = 30; s < 150; ++s) presences[s] = 900.0f;
    const std::vector<TrackedNote> held = trackNotes(strengths, presences, {0.0, 30.0}, 1, steps, 60, stepSeconds);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_DOUBLE_EQ(held[0].onsetStep, 30.0);

    for (std::uint32_t s = 40; s < 50; ++s) presences[s] = 100.0f;
    const std::vector<TrackedNote> dipped = trackNotes(strengths, presences, {0.0, 30.0}, 1, steps, 60, stepSeconds);
    ASSERT_EQ(dipped.size(), 1u);
    EXPECT_NEAR(dipped[0].onsetStep, 50.0, 2.0);
}

// An onset just after a short note has ended is another note's: the note
// keeps its own start rather than being moved past its end.
TEST(NoteTracking, NoNoteBeginsAfterItsEnd) {
    std::vector<float> strengths(steps, 0.0f);
    for (std::uint32_t s = 100; s < 110; ++s) strengths[s] = 1000.0f;
    const std::vector<TrackedNote> notes = trackNotes(strengths, strengths, {0.0, 113.0}, 1, steps, 60, stepSeconds);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0].onsetStep, 100.0, 2.0);
    EXPECT_LE(notes[0].onsetStep, notes[0].lastStep);
}
