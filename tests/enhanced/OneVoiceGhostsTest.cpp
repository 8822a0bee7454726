#include <gtest/gtest.h>

#include "enhanced/OneVoiceGhosts.h"
#include "enhanced/TrackedNotes.h"

namespace {

TrackedNote heard(int key, double onsetStep, std::uint32_t lastStep, float soundingMean) {
    TrackedNote note = trackedNote(key, onsetStep, lastStep);
    note.soundingMean = soundingMean;
    return note;
}

// Ten notes of 0.4 s (steps of 20 ms) one after another, from C4 up the
// scale, the first `chords` of them with a third and a fifth above.
std::vector<TrackedNote> music(int chords) {
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    std::vector<TrackedNote> notes;
    for (int i = 0; i < 10; ++i) {
        const double onset = 20.0 * i;
        const auto last = static_cast<std::uint32_t>(onset + 19);
        notes.push_back(heard(scale[i], onset, last, 0.8f));
        if (i < chords) {
            notes.push_back(heard(scale[i] + 4, onset + 1, last, 0.8f));
            notes.push_back(heard(scale[i] + 7, onset, last, 0.8f));
        }
    }
    return notes;
}

std::vector<int> keysFrom(const std::vector<TrackedNote>& notes, double onsetStep) {
    std::vector<int> keys;
    for (const TrackedNote& note : notes)
        if (note.onsetStep >= onsetStep && note.onsetStep < onsetStep + 5) keys.push_back(note.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A note added at the ninth (D5, onset step 160): which of the two are
// left, in a melody or in music that is mostly chords. At least 40 % of
// the notes sounding alone but for their octaves make one voice, where an
// octave or a twelfth begun together is a ghost; 70 % a melody alone,
// where any other note begun together is.
TEST(OneVoiceGhosts, DropsTheWeakerOfTwoNotesBegunTogetherOnlyInOneVoice) {
    struct Case {
        const char* what;
        int chords;
        TrackedNote added;
        std::vector<int> expected; // keys begun at step 160
    };
    const Case cases[] = {
        {"a melody's weaker octave above", 0, heard(86, 161, 170, 0.5f), {74}},
        {"a melody's weaker octave below", 0, heard(62, 160, 179, 0.5f), {74}},
        {"a stronger octave above: the melody's note is its ghost", 0, heard(86, 160, 179, 0.9f), {86}},
        {"a weaker twelfth", 0, heard(93, 162, 175, 0.5f), {74}},
        {"an octave begun 60 ms later: a note of its own", 0, heard(86, 163, 179, 0.5f), {74, 86}},
        {"a weaker fifth in a melody alone", 0, heard(81, 160, 179, 0.5f), {74}},
        {"a weaker semitone in a melody alone", 0, heard(75, 161, 170, 0.5f), {74}},
        {"7 of 15 alone: one voice, but a fifth is another", 2, heard(81, 160, 179, 0.5f), {74, 81}},
        {"as loud as the melody", 0, heard(86, 160, 179, 0.8f), {74, 86}},
        {"8 of 17 notes alone: still one voice", 3, heard(86, 160, 179, 0.5f), {74}},
        {"7 of 19 alone: part writing keeps its octaves", 4, heard(86, 160, 179, 0.5f), {74, 86}},
    };
    for (const Case& c : cases) {
        std::vector<TrackedNote> notes = music(c.chords);
        notes.push_back(c.added);
        const std::size_t before = notes.size();
        dropOneVoiceGhosts(notes, 0.02);
        EXPECT_EQ(keysFrom(notes, 160), c.expected) << c.what;
        EXPECT_EQ(notes.size(), before - (2 - c.expected.size())) << c.what; // nothing else dropped
    }
}

TEST(OneVoiceGhosts, AnEmptyRecordingStaysEmpty) {
    std::vector<TrackedNote> notes;
    dropOneVoiceGhosts(notes, 0.02);
    EXPECT_TRUE(notes.empty());
}

} // namespace
