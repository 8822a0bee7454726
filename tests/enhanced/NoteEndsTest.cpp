#include <gtest/gtest.h>

#include <iterator>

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

// C4 sounds from step 10 to 40, then the next note begins at 80: a note the
// model was sure of up to its decoded end that falls silent stopped there,
// while one that faded or that still sounds faintly may have been held.
TEST(NoteEnds, ANoteThatStoppedDoesNotEndPastTheSilence) {
    struct Case {
        const char* what;
        float before;
        float after;
        std::vector<std::uint32_t> places;
    };
    const Case cases[] = {
        {"sure, then silent", 0.9f, 0.0f, {41}},
        {"sure, then just under the least sounding", 0.9f, 0.015f, {41}},
        {"faded", 0.5f, 0.0f, {41, 80}},
        {"sure, then sounding faintly", 0.9f, 0.05f, {41, 80}},
    };
    for (const Case& c : cases) {
        Recording recording(200);
        recording.sound(60, 10, 41, 1.0f, c.before);
        recording.sound(60, 41, 80, 0.0f, c.after);
        const std::vector<TrackedNote> notes = {trackedNote(60, 10.0, 40), trackedNote(67, 80.0, 120)};
        const std::vector<EndPlace> places =
            endPlaces(notes, recording.strengths, recording.probabilities, lowestKey, timbre, stepSeconds);
        EXPECT_EQ(placesOf(places, 0), c.places) << c.what;
    }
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

// The C++ inference gives what the training program computed with the
// same weights, so model file and code cannot drift.
TEST(NoteEnds, VerdictGivesTheTrainingProgramsOutputs) {
    static_assert(std::size(note_end_golden::inputs) == std::size(note_end_golden::verdicts));
    for (std::size_t i = 0; i < std::size(note_end_golden::verdicts); ++i)
        EXPECT_NEAR(noteEndProbability(note_end_golden::inputs[i]), note_end_golden::verdicts[i], 1e-5) << i;
}

} // namespace
