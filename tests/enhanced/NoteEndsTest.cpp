#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "enhanced/NoteActivation.h"
#include "enhanced/NoteEndGolden.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/TrackedNotes.h"

namespace {

constexpr int lowestKey = 40;
constexpr double stepSeconds = 0.02;
constexpr float timbre[timbreFeatures] = {};

struct Recording {
    KeyMatrix<ShortFloat> strengths;
    NoteProbabilities probabilities;

    explicit Recording(std::uint32_t steps)
        : strengths(48, steps), probabilities(48, steps) {}

    void sound(int key, std::uint32_t firstStep, std::uint32_t endStep, float strength, float sounding) {
        for (std::uint32_t step = firstStep; step < endStep; ++step) {
            strengths.at(step, static_cast<std::size_t>(key - lowestKey)) = toShortFloat(strength);
            probabilities.set(step, static_cast<std::size_t>(key - lowestKey), sounding, 0.0f);
        }
    }

    void release(int key, std::uint32_t step, float offset) {
        const auto index = static_cast<std::size_t>(key - lowestKey);
        probabilities.set(step, index, probabilities.sounding(step, index), offset);
    }
};

std::vector<std::uint32_t> placesOf(const std::vector<EndPlace>& places, std::size_t index) {
    std::vector<std::uint32_t> steps;
    for (const EndPlace& place : places)
        if (place.index == index) steps.push_back(place.step);
    return steps;
}

// C4 (60) sounds from step 10 to 40, the note model hearing a faint
// release at 25 (but not its slope at 24, the fainter one at 35, nor the
// one too soon at 11). Other notes begin at steps 12 (too soon to end it), 30 and 31 (one
// place: a chord), 50 and 300 (past the reach), and C4 is struck again at
// 70 (the last place).
TEST(NoteEnds, PlacesAreTheDecodedEndReleasesAndTheOnsetsUntilTheKeyIsStruckAgain) {
    Recording recording(400);
    recording.sound(60, 10, 41, 1.0f, 0.64f);
    recording.release(60, 11, 0.5f);
    recording.release(60, 24, 0.08f);
    recording.release(60, 25, 0.1f);
    recording.release(60, 35, 0.03f);
    std::vector<TrackedNote> notes = {trackedNote(60, 10.0, 40), trackedNote(64, 12.0, 20), trackedNote(67, 30.0, 60),
                                      trackedNote(55, 31.2, 60),  trackedNote(72, 50.0, 60), trackedNote(60, 70.0, 90),
                                      trackedNote(62, 300.0, 320)};
    NoteEndSettings settings;
    settings.reachSeconds = 1.0;
    const std::vector<EndPlace> places = endPlaces(notes, recording.strengths, recording.probabilities, lowestKey, timbre,
                                                   stepSeconds, settings);
    EXPECT_EQ(placesOf(places, 0), (std::vector<std::uint32_t>{25, 30, 41, 50, 70}));
    const auto place = [&](std::uint32_t step) {
        for (const EndPlace& p : places)
            if (p.index == 0 && p.step == step) return p;
        return EndPlace{};
    };
    EXPECT_EQ(place(41).kind, EndKind::decoded);
    EXPECT_EQ(place(30).kind, EndKind::onset);
    EXPECT_EQ(place(25).kind, EndKind::release);
    EXPECT_EQ(place(25).features[26], 1.0f);
    EXPECT_NEAR(place(25).features[23], 0.1, 0.015);
    // At the chord: two notes begin, the nearest five keys away, none before.
    EXPECT_EQ(place(30).features[4], 2.0f);
    EXPECT_EQ(place(30).features[5], 5.0f);
    EXPECT_EQ(place(30).features[6], 0.0f);
    EXPECT_FLOAT_EQ(place(30).features[1], 0.4f);
    EXPECT_FLOAT_EQ(place(30).features[2], -0.22f);
    // The key sounds up to the decoded end, then not.
    EXPECT_NEAR(place(30).features[21], 0.64, 1e-6);
    EXPECT_NEAR(place(30).features[24], 0.64, 1e-6);
    EXPECT_EQ(place(50).features[24], 0.0f);
    EXPECT_EQ(place(50).features[25], -60.0f);
    EXPECT_EQ(place(50).features[6], 1.0f);
    // The note struck again ends at most where the reach ends.
    EXPECT_EQ(placesOf(places, 5), (std::vector<std::uint32_t>{91}));
}

// A note held under a run ends at one of its first onsets at most.
TEST(NoteEnds, ANoteUnderARunEndsAtOneOfItsFirstOnsets) {
    Recording recording(400);
    std::vector<TrackedNote> notes = {trackedNote(48, 0.0, 300)};
    for (std::uint32_t step = 10; step < 300; step += 5) notes.push_back(trackedNote(72, step, step + 3));
    NoteEndSettings settings;
    settings.mostOnsets = 4;
    const std::vector<EndPlace> places = endPlaces(notes, recording.strengths, recording.probabilities, lowestKey, timbre,
                                                   stepSeconds, settings);
    EXPECT_EQ(placesOf(places, 0), (std::vector<std::uint32_t>{10, 15, 20, 25, 301}));
}

TEST(NoteEnds, ChoosingKeepsEveryNoteAndItsStart) {
    Recording recording(200);
    std::vector<TrackedNote> notes = {trackedNote(60, 10.0, 40), trackedNote(64, 45.0, 80), trackedNote(60, 90.0, 99)};
    recording.sound(60, 10, 41, 1.0f, 0.64f);
    recording.sound(64, 45, 81, 1.0f, 0.64f);
    chooseNoteEnds(notes, recording.strengths, recording.probabilities, lowestKey, timbre, stepSeconds);
    ASSERT_EQ(notes.size(), 3u);
    for (const TrackedNote& note : notes) EXPECT_GT(note.lastStep, note.firstStep);
    EXPECT_LT(notes[0].lastStep, 90u); // not past the key's next strike
    EXPECT_EQ(notes[1].firstStep, 45u);
}

// C4 decoded from step 10 to 99, its key sounding throughout: what is left
// after an end the verdict chose is a note of its own where enough of it
// sounds surely enough (40 steps at 0.6 by default).
TEST(NoteEnds, TheRestOfANoteThatSoundsOnIsANoteOfItsOwn) {
    struct Case {
        const char* what;
        std::uint32_t end;
        float sounding;
        float strength;
        bool isNote;
    };
    const Case cases[] = {
        {"sure and long", 50, 0.9f, 2.0f, true},
        {"exactly long enough", 60, 0.9f, 2.0f, true},
        {"too short", 61, 0.9f, 2.0f, false},
        {"not sure enough", 50, 0.5f, 2.0f, false},
        {"not heard by the estimator", 50, 0.9f, 0.0f, true},
        {"the end at the note's start", 10, 0.9f, 2.0f, false},
    };
    for (const Case& c : cases) {
        Recording recording(200);
        recording.sound(60, 10, 50, 3.0f, 0.9f);
        recording.sound(60, 50, 100, c.strength, c.sounding);
        TrackedNote note = trackedNote(60, 10.0, 99);
        note.peak = 3.0f;
        const std::optional<TrackedNote> rest =
            soundingRest(note, c.end, recording.strengths, recording.probabilities, lowestKey, stepSeconds);
        ASSERT_EQ(rest.has_value(), c.isNote) << c.what;
        if (!rest) continue;
        EXPECT_EQ(rest->key, 60) << c.what;
        EXPECT_EQ(rest->firstStep, c.end) << c.what;
        EXPECT_DOUBLE_EQ(rest->onsetStep, c.end) << c.what;
        EXPECT_EQ(rest->lastStep, 99u) << c.what;
        EXPECT_FLOAT_EQ(rest->peak, c.strength > 0.0f ? c.strength : 3.0f) << c.what;
    }
}

// A voice that keeps its key from one chord to the next (C4 over E4 then
// F4), its note run together by the decoder: the sound dips and the note
// model hears a release as the next chord begins, and the key sounds on.
// The verdict ends the note at the release or at the chord; the rest, the
// repeat, begins with the chord.
TEST(NoteEnds, ARepeatRunTogetherIsPartedWhereTheNoteEnds) {
    Recording recording(200);
    recording.sound(60, 10, 100, 1.0f, 0.95f);
    recording.sound(60, 47, 50, 0.0f, 0.5f);
    recording.release(60, 48, 0.7f);
    recording.sound(64, 10, 50, 1.0f, 0.95f);
    recording.sound(65, 50, 100, 1.0f, 0.95f);
    std::vector<TrackedNote> notes = {trackedNote(60, 10.0, 99), trackedNote(64, 10.0, 49), trackedNote(65, 50.0, 99)};
    for (TrackedNote& note : notes) note.peak = 1.0f;
    chooseNoteEnds(notes, recording.strengths, recording.probabilities, lowestKey, timbre, stepSeconds);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_GE(notes[0].lastStep, 47u);
    EXPECT_LE(notes[0].lastStep, 49u);
    EXPECT_EQ(notes[3].key, 60);
    EXPECT_EQ(notes[3].firstStep, 50u);
    EXPECT_EQ(notes[3].lastStep, 99u);
}

// The C++ inference gives what the training program computed with the
// same weights, so model file and code cannot drift.
TEST(NoteEnds, VerdictGivesTheTrainingProgramsOutputs) {
    static_assert(std::size(note_end_golden::inputs) == std::size(note_end_golden::verdicts));
    for (std::size_t i = 0; i < std::size(note_end_golden::verdicts); ++i)
        EXPECT_NEAR(noteEndProbability(note_end_golden::inputs[i]), note_end_golden::verdicts[i], 1e-5) << i;
}

} // namespace
