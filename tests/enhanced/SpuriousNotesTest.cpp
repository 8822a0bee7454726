#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "enhanced/SpuriousNoteGolden.h"
#include "enhanced/SpuriousNotes.h"
#include "enhanced/TrackedNotes.h"

namespace {

constexpr int lowestKey = 40;
constexpr std::size_t keys = 48;
constexpr std::uint32_t steps = 200;
constexpr double stepSeconds = 0.02;
constexpr int c3 = 48;
constexpr int c4 = 60;
constexpr int e4 = 64;
constexpr int g4 = 67;
const float timbre[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

struct Recording {
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    NoteProbabilities probabilities{keys, steps};
};

TrackedNote note(int key, double onsetStep, std::uint32_t lastStep, float peak, std::uint32_t foundSteps = 0) {
    TrackedNote found = trackedNote(key, onsetStep, lastStep, foundSteps);
    found.peak = peak;
    return found;
}

// C4 and C3 begin together at step 50 with E4 sounding from before; G4
// begins later, alone but for them; a note above the tracks' keys has no
// signs.
TEST(SpuriousNotes, TheSignsReadANoteAndTheNotesAroundIt) {
    const Recording recording;
    const std::vector<TrackedNote> notes = {note(c3, 51.0, 149, 4.0f), note(c4, 50.0, 99, 1.0f, 25),
                                            note(e4, 10.0, 120, 2.0f), note(g4, 130.0, 139, 1.0f),
                                            note(lowestKey + static_cast<int>(keys), 150.0, 159, 1.0f)};
    const auto signs = noteSigns(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds);
    ASSERT_EQ(signs.size(), notes.size());
    const float* f = signs[1].features; // C4
    EXPECT_FLOAT_EQ(f[0], -0.75f);
    EXPECT_NEAR(f[1], 50 * stepSeconds, 1e-6);
    EXPECT_FLOAT_EQ(f[5], 0.5f);                           // found in half its steps
    EXPECT_NEAR(f[6], std::log10(1.002 / 2.002), 1e-6);    // against E4, the loudest at its first step
    EXPECT_FLOAT_EQ(f[7], 2.0f);                           // it and E4 sound there (C3 begins a step later)
    EXPECT_FLOAT_EQ(f[8], 0.0f);                           // C3 does not sound yet at its first step
    EXPECT_FLOAT_EQ(f[12], 1.0f);                          // but begins with it
    EXPECT_FLOAT_EQ(f[11], 0.0f);
    EXPECT_FLOAT_EQ(f[15], 0.0f);
    EXPECT_FLOAT_EQ(f[24], 0.6f);                          // the timbre, last
    const float* g = signs[3].features;                    // G4
    EXPECT_FLOAT_EQ(g[9], 1.0f);                           // C3, a twelfth below, sounds
    EXPECT_FLOAT_EQ(g[13], 0.0f);                          // but began long before
    EXPECT_NEAR(g[6], std::log10(1.004 / 4.004), 1e-6);    // against C3
    for (const float value : signs[4].features) EXPECT_EQ(value, 0.0f);
}

// Sure of a note of half a second or more (its length is the second sign).
double longNotes(const float* features) { return features[1] >= 0.5f ? 0.9 : 0.1; }

TEST(SpuriousNotes, TheNotesTheVerdictDoubtsAreDropped) {
    const Recording recording;
    std::vector<TrackedNote> notes = {note(c3, 10.0, 40, 1.0f), note(c4, 50.0, 59, 1.0f), note(e4, 60.0, 99, 1.0f),
                                      note(g4, 100.0, 109, 1.0f)};
    dropSpuriousNotes(notes, recording.tracks, recording.probabilities, lowestKey, timbre, stepSeconds, {}, longNotes);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].key, c3);
    EXPECT_EQ(notes[1].key, e4);
}

TEST(SpuriousNotes, TheVerdictMatchesItsTraining) {
    static_assert(std::size(spurious_note_golden::inputs) == std::size(spurious_note_golden::verdicts));
    for (std::size_t i = 0; i < std::size(spurious_note_golden::verdicts); ++i)
        EXPECT_NEAR(noteProbability(spurious_note_golden::inputs[i]), spurious_note_golden::verdicts[i], 1e-5) << i;
}

} // namespace
