#include <gtest/gtest.h>

#include <iterator>

#include "enhanced/DoubledNoteGolden.h"
#include "enhanced/HiddenNoteGolden.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/PartialNotes.h"
#include "enhanced/TrackedNotes.h"

namespace {

constexpr int lowestKey = 40;

void hear(KeyMatrix<ShortFloat>& strengths, int key, std::uint32_t firstStep, std::uint32_t endStep, float strength) {
    for (std::uint32_t step = firstStep; step < endStep; ++step)
        strengths.at(step, static_cast<std::size_t>(key - lowestKey)) = toShortFloat(strength);
}

// C3 (48) is heard (strength 2) in steps 0 to 49 but 20 to 29. Each case
// adds a note not heard in three steps of its own (0.5 in the steps given):
// it is hidden where the steps it or C3 was heard in make three.
TEST(PartialNotes, HiddenOnesAreOnAHeardLowerNotesPartialsWhereItWasHeard) {
    struct Case {
        const char* what;
        TrackedNote added;
        std::uint32_t heardFrom, heardEnd;
        bool hidden;
    };
    const Case cases[] = {
        {"the octave", trackedNote(60, 10, 30, 0), 0, 0, true},
        {"the twelfth", trackedNote(67, 5, 8, 0), 0, 0, true},
        {"the 8th partial", trackedNote(84, 40, 45, 0), 0, 0, true},
        {"a fifth", trackedNote(55, 10, 30, 0), 0, 0, false},
        {"a ninth, between the 8th and 9th partials", trackedNote(86, 10, 30, 0), 0, 0, false},
        {"below", trackedNote(44, 10, 30, 0), 0, 0, false},
        {"the octave, where C3 was not heard", trackedNote(60, 19, 29, 0), 0, 0, false},
        {"the octave, after C3", trackedNote(60, 50, 80, 0), 0, 0, false},
        {"the octave, heard itself twice where C3 was not", trackedNote(60, 19, 29, 2), 25, 27, true},
        {"a fifth, heard itself twice", trackedNote(55, 10, 30, 2), 25, 27, false},
    };
    const float timbre[timbreFeatures] = {-0.2f, -0.3f, -0.5f, -0.7f, 0.1f, 0.2f};
    for (const Case& c : cases) {
        KeyMatrix<ShortFloat> strengths(60, 100);
        hear(strengths, 48, 0, 20, 2.0f);
        hear(strengths, 48, 30, 50, 2.0f);
        hear(strengths, c.added.key, c.heardFrom, c.heardEnd, 0.5f);
        const std::vector<TrackedNote> notes = {trackedNote(48, 0, 49, 40), c.added};
        const std::vector<PartialNote> hidden = partialNotes(notes, strengths, lowestKey, timbre, 0.02).hidden;
        ASSERT_EQ(hidden.size(), c.hidden ? 1u : 0u) << c.what;
        if (!c.hidden) continue;
        EXPECT_EQ(hidden[0].index, 1u) << c.what;
        EXPECT_EQ(hidden[0].lowerPeak, 2.0f) << c.what;
        EXPECT_EQ(hidden[0].features[7], c.added.key == 84 ? 8.0f : c.added.key == 67 ? 3.0f : 2.0f) << c.what;
        EXPECT_EQ(hidden[0].features[9], timbre[0]) << c.what;
    }
}

// What the verdict weighs of the octave of C3: its length, how much of it
// it and C3 were heard, whether they began together, how many heard notes
// sounded as it began.
TEST(PartialNotes, HiddenOnesFeaturesDescribeTheNoteAndWhatHidIt) {
    KeyMatrix<ShortFloat> strengths(60, 100);
    hear(strengths, 48, 0, 50, 2.0f);
    hear(strengths, 52, 0, 50, 2.0f);
    hear(strengths, 60, 10, 12, 0.5f);
    TrackedNote octave = trackedNote(60, 1, 20, 2);
    octave.onsetProbability = 0.3f;
    octave.soundingPeak = 0.9f;
    octave.soundingMean = 0.6f;
    const std::vector<TrackedNote> notes = {trackedNote(48, 0, 49, 50), trackedNote(52, 0, 49, 50), octave};
    const float timbre[timbreFeatures] = {};
    const std::vector<PartialNote> hidden = partialNotes(notes, strengths, lowestKey, timbre, 0.02).hidden;
    ASSERT_EQ(hidden.size(), 1u);
    const float* f = hidden[0].features;
    EXPECT_EQ(f[0], 0.3f);
    EXPECT_EQ(f[1], 0.9f);
    EXPECT_EQ(f[2], 0.6f);
    EXPECT_FLOAT_EQ(f[3], 0.4f);        // 20 steps
    EXPECT_FLOAT_EQ(f[4], 2.0f / 20);   // heard itself
    EXPECT_FLOAT_EQ(f[5], 1.0f);        // heard with C3
    EXPECT_EQ(f[6], 1.0f);              // began with C3
    EXPECT_EQ(f[8], 2.0f);              // C3 and E3 sounding
}

// Heard notes that begin within two steps of one another a partial apart
// are doubled, both of them; the features say which partial of the other
// each is, and how long and loud against it.
TEST(PartialNotes, DoubledOnesBeganWithAHeardNoteAPartialAway) {
    KeyMatrix<ShortFloat> strengths(60, 100);
    TrackedNote bass = trackedNote(48, 10, 49, 40);
    bass.peak = 1.0f;
    TrackedNote octave = trackedNote(60, 11.5, 29, 19);
    octave.peak = 0.1f;
    const TrackedNote fifth = trackedNote(55, 10, 49, 40);
    const TrackedNote later = trackedNote(67, 13, 49, 37);
    const TrackedNote unheard = trackedNote(72, 10, 49, 2);
    const float timbre[timbreFeatures] = {};
    const std::vector<TrackedNote> notes = {bass, octave, fifth, later, unheard};
    const std::vector<PartialNote> doubled = partialNotes(notes, strengths, lowestKey, timbre, 0.02).doubled;
    ASSERT_EQ(doubled.size(), 2u);
    EXPECT_EQ(doubled[0].index, 0u);
    EXPECT_EQ(doubled[0].features[7], -2.0f); // the octave is its 2nd partial
    EXPECT_FLOAT_EQ(doubled[0].features[5], 40.0f / 19);
    EXPECT_FLOAT_EQ(doubled[0].features[6], 1.0f);
    EXPECT_EQ(doubled[1].index, 1u);
    EXPECT_EQ(doubled[1].features[7], 2.0f);
    EXPECT_FLOAT_EQ(doubled[1].features[6], -1.0f);
}

// The C++ inference gives what the training program computed with the
// same weights, so model files and code cannot drift.
TEST(PartialNotes, VerdictsGiveTheTrainingProgramsOutputs) {
    static_assert(std::size(hidden_note_golden::inputs) == std::size(hidden_note_golden::verdicts));
    for (std::size_t i = 0; i < std::size(hidden_note_golden::verdicts); ++i)
        EXPECT_NEAR(hiddenNoteProbability(hidden_note_golden::inputs[i]), hidden_note_golden::verdicts[i], 1e-5) << i;
    static_assert(std::size(doubled_note_golden::inputs) == std::size(doubled_note_golden::verdicts));
    for (std::size_t i = 0; i < std::size(doubled_note_golden::verdicts); ++i)
        EXPECT_NEAR(doubledNoteProbability(doubled_note_golden::inputs[i]), doubled_note_golden::verdicts[i], 1e-5) << i;
}

} // namespace
