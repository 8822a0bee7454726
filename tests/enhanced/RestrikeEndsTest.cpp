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
    endBeforeRestrikes(notes, 0.04);
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0].durationTicks, 480u);
    EXPECT_DOUBLE_EQ(notes[0].endSeconds, 0.5);
    EXPECT_EQ(notes[1].durationTicks, 2000u);
    EXPECT_EQ(notes[2].durationTicks, 300u); // ends exactly at the next start
    EXPECT_EQ(notes[3].durationTicks, 100u);
    EXPECT_EQ(notes[4].key, 67);
}

// A key begun twice within the window is one note: the later start, as long
// as both, as loud as the louder, also where the first ended before the
// second began; a start just outside it is a restrike.
TEST(RestrikeEnds, OneSoundBegunTwiceIsOneNote) {
    std::vector<TranscribedNote> notes = {note(72, 960, 200),  note(72, 980, 400),  note(72, 2000, 300),
                                          note(72, 2040, 300), note(60, 3000, 10), note(60, 3020, 300)};
    notes[0].velocity = 90;
    notes[1].velocity = 60;
    endBeforeRestrikes(notes, 0.04);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[3].startTick, 3020u);
    EXPECT_EQ(notes[3].durationTicks, 300u);
    EXPECT_EQ(notes[0].startTick, 980u);
    EXPECT_EQ(notes[0].durationTicks, 400u);
    EXPECT_DOUBLE_EQ(notes[0].endSeconds, 1380 / 960.0);
    EXPECT_EQ(notes[0].velocity, 90);
    EXPECT_EQ(notes[1].startTick, 2000u); // 41.7 ms before the next: two notes
    EXPECT_EQ(notes[1].durationTicks, 40u);
    EXPECT_EQ(notes[2].startTick, 2040u);
}

} // namespace
