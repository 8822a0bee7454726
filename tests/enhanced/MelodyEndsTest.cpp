#include <gtest/gtest.h>

#include "enhanced/MelodyEnds.h"
#include "enhanced/TrackedNotes.h"

namespace {

// A melody of ten notes 20 steps apart (steps of 20 ms), each ringing for
// `rings` steps, the fourth struck again; with chords under the first
// `chords` of them.
std::vector<TrackedNote> melody(std::uint32_t rings, int chords = 0) {
    const int keys[] = {60, 62, 64, 64, 65, 67, 69, 71, 72, 74};
    std::vector<TrackedNote> notes;
    for (int i = 0; i < 10; ++i) {
        const double onset = 20.0 * i;
        notes.push_back(trackedNote(keys[i], onset, static_cast<std::uint32_t>(onset) + rings - 1));
        if (i < chords) {
            notes.push_back(trackedNote(keys[i] - 5, onset, static_cast<std::uint32_t>(onset) + 19));
            notes.push_back(trackedNote(keys[i] - 8, onset, static_cast<std::uint32_t>(onset) + 19));
        }
    }
    return notes;
}

// The last step of the first note of each key given.
std::vector<std::uint32_t> lastSteps(const std::vector<TrackedNote>& notes, const std::vector<int>& keys) {
    std::vector<std::uint32_t> last;
    for (const int key : keys)
        for (const TrackedNote& note : notes)
            if (note.key == key) {
                last.push_back(note.lastStep);
                break;
            }
    return last;
}

TEST(MelodyEnds, AMelodyAloneLetsEachNoteGoAStepBeforeTheNextBegins) {
    struct Case {
        const char* what;
        std::vector<TrackedNote> notes;
        std::vector<std::uint32_t> expected; // C4, D4, first E4, B4
    };
    const Case cases[] = {
        // The first E4's repeat is the restrike's to end.
        {"rung into the next note: ended a step before it", melody(22), {18, 38, 61, 158}},
        {"let go before the next note: as it was", melody(15), {14, 34, 54, 154}},
        {"chords under most notes: no melody alone", melody(22, 4), {21, 41, 61, 161}},
    };
    for (const Case& c : cases) {
        std::vector<TrackedNote> notes = c.notes;
        endMelodyNotes(notes, 0.02);
        EXPECT_EQ(lastSteps(notes, {60, 62, 64, 71}), c.expected) << c.what;
    }
}

} // namespace
