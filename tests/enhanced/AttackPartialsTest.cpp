#include <gtest/gtest.h>

#include "enhanced/AttackPartials.h"
#include "enhanced/TrackedNotes.h"

namespace {

// Steps of 20 ms. C4 (60) is held a second from step 100; each case adds
// one note beside it.
TEST(AttackPartials, DropsShortNotesBeginningWithALongerOneAPartialAway) {
    struct Case {
        const char* what;
        TrackedNote added;
        bool dropped;
    };
    const Case cases[] = {
        {"an octave above, 0.16 s", trackedNote(72, 100.5, 107), true},
        {"an octave below, a step later", trackedNote(48, 101.8, 109), true},
        {"a twelfth above", trackedNote(79, 99.2, 106), true},
        {"two octaves above", trackedNote(84, 100, 104), true},
        {"a fifth above", trackedNote(67, 100, 107), false},
        {"an octave above, 0.06 s later", trackedNote(72, 103, 110), false},
        {"an octave above, 0.3 s", trackedNote(72, 100, 114), false},
        {"an octave above, as long", trackedNote(72, 100, 149), false},
    };
    for (const Case& c : cases) {
        std::vector<TrackedNote> notes = {trackedNote(60, 100, 149), c.added};
        dropAttackPartials(notes, 0.02);
        ASSERT_FALSE(notes.empty()) << c.what;
        EXPECT_EQ(notes.size(), c.dropped ? 1u : 2u) << c.what;
        EXPECT_EQ(notes[0].key, 60) << c.what;
    }
}

// Among many notes the partial is found whatever their order, and the
// notes kept stay in theirs.
TEST(AttackPartials, FindsThePartialAmongManyNotes) {
    std::vector<TrackedNote> notes;
    for (int i = 0; i < 40; ++i) notes.push_back(trackedNote(40 + i % 7, 10.0 * (39 - i), 10 * (39 - i) + 30));
    notes.push_back(trackedNote(57, 200.5, 204)); // an octave above the 45 struck at step 200
    const std::vector<TrackedNote> all(notes.begin(), notes.end() - 1);
    dropAttackPartials(notes, 0.02);
    ASSERT_EQ(notes.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(notes[i].onsetStep, all[i].onsetStep);
}

} // namespace
