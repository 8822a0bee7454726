#include <gtest/gtest.h>

#include "enhanced/HumRemoval.h"
#include "enhanced/TrackedNotes.h"

namespace {

// Over 500 steps of 20 ms: keys at 50 or 60 Hz or their harmonics (within
// 60 cents, or 6 Hz where a lone low tone is read sharp) that
// sound from the first moment to the last are hum; the same keys with an
// onset or an end of their own, and other keys end to end, are notes,
// unless the pitch of the key is found throughout: then a note of it that
// begins with the recording is the hum's start, and one without an onset of
// its own (a note the model heard sound, not begin) or whose strength does
// not rise over the key's before it (another note's attack heard at the
// hum's key) is the hum showing through.
TEST(HumRemoval, DropsOnlyWhatSoundsAtMainsFrequenciesFromFirstToLast) {
    TrackedNote struck = trackedNote(31, 100, 499); // G1 struck a second in
    struck.onsetProbability = 0.5f;
    TrackedNote echo = trackedNote(31, 300, 499); // G1 begun with another note six seconds in
    echo.onsetProbability = 0.5f;
    std::vector<TrackedNote> notes = {
        trackedNote(31, 1, 498),  // G1, 49 Hz: 50 Hz hum
        trackedNote(46, 0, 499),  // A#2, 116.5 Hz: 51 cents under 120 Hz
        trackedNote(59, 2, 497),  // B3, 247 Hz: 49 cents over 240 Hz
        struck,
        trackedNote(31, 0, 300),   // G1 that ends six seconds early
        trackedNote(31, 200, 300), // G1 sounding from four seconds in, no onset heard
        trackedNote(45, 0, 499),   // A2, 110 Hz: between 100 and 120 Hz
        trackedNote(33, 0, 499),   // A1, 55 Hz: a lone 50 Hz hum read sharp
        trackedNote(32, 0, 499),   // G#1, 51.9 Hz
        trackedNote(69, 0, 499),   // A4 held throughout
        echo,
    };
    KeyMatrix<ShortFloat> strengths(40, 500); // keys 30 to 69
    const std::vector<TrackedNote> all = notes;
    removeHum(notes, strengths, 30, 0.02);
    std::vector<int> kept;
    for (const TrackedNote& n : notes) kept.push_back(n.key);
    EXPECT_EQ(kept, (std::vector<int>{31, 31, 31, 45, 69, 31}));
    EXPECT_EQ(notes[0].onsetStep, 100);

    for (std::uint32_t step = 0; step < 460; ++step) strengths.at(step, 1) = toShortFloat(1.0f); // G1 found in 92 % of the steps
    for (std::uint32_t step = 100; step < 104; ++step) strengths.at(step, 1) = toShortFloat(2.0f); // the struck G1 rises
    notes = all;
    removeHum(notes, strengths, 30, 0.02);
    kept.clear();
    for (const TrackedNote& n : notes) kept.push_back(n.key);
    EXPECT_EQ(kept, (std::vector<int>{31, 45, 69}));
}

} // namespace
