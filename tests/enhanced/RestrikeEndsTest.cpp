#include <gtest/gtest.h>

#include "enhanced/RestrikeEnds.h"

namespace {

TranscribedNote note(int key, std::uint32_t start, std::uint32_t duration) {
    TranscribedNote n;
    n.key = key;
    n.startTick = start;
    n.durationTicks = duration;
    n.startSeconds = start / 960.0;
    n.endSeconds = (start + duration) / 960.0;
    return n;
}

// The earlier note of a key struck again ends at the new start; other keys
// and notes that ended in time keep their lengths; a repeat at the same
// start is one note.
TEST(RestrikeEnds, EarlierNoteEndsWhereTheKeyIsStruckAgain) {
    std::vector<TranscribedNote> notes = {note(64, 0, 500), note(60, 0, 2000), note(64, 480, 300),
                                          note(64, 780, 100), note(64, 780, 50),  note(67, 900, 10)};
    endBeforeRestrikes(notes);
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0].durationTicks, 480u);
    EXPECT_DOUBLE_EQ(notes[0].endSeconds, 0.5);
    EXPECT_EQ(notes[1].durationTicks, 2000u);
    EXPECT_EQ(notes[2].durationTicks, 300u); // ends exactly at the next start
    EXPECT_EQ(notes[3].durationTicks, 100u);
    EXPECT_EQ(notes[4].key, 67);
}

} // namespace
