/*
 * Checks the Standard MIDI File that MidiWriter makes: its bytes, its decoded notes and what
 * happens when the path or the disk fails it. The first tests build a writer from a hand-made
 * recording and read the file back while the writer still lives, so construction alone must
 * compute, lay out and write it. TrackLayoutTest goes round the analysis instead: it puts event
 * rows into a constructed writer and decodes what fileBytes() returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

#include "midi/MidiWriter.h"
#include "support/MidiDecoder.h"
#include "support/TempDir.h"
#include "MidiFixture.h"

namespace {

// Takes ints because a braced list of char would refuse constants such as 0xC3 where char is
// signed. Zero bytes are appended like others, while a plain string literal would end at the first
// one.
std::string bytesOf(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// MThd, length 6, then format 1, one track and 20 ticks to a quarter note (0x14). It must stay
// above workedExampleFile, which is built from it during start-up.
const std::string header = bytesOf({0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 1, 0, 0x14});

// Keys 60 and 64 end between the onsets 0 and 44100 (half notes, span
// 44100 of L = 88200); key 67 ends after the last onset, whose span is L.
struct WorkedExample : AnalysedRecording {
    // The frequencies are those of keys 60, 64 and 67. The last span runs to the end of the
    // recording, 132300 - 44100 = 88200 samples, and becomes 80 ticks; the first, half as long,
    // becomes 40.
    WorkedExample()
        : AnalysedRecording({0, 44100}, 132300,
                            {{261.63, 100, 30000, 0.5}, {329.63, 100, 30000, 0.5}, {392.0, 50000, 100000, 0.9}}) {}
};

// The length 0x1A counts what follows it: 3 bytes of program change, 4 for the first note-on, 3
// for each of the five later note events and 4 for the end of track, 26 in all. Velocity 0 ends a
// note, so the status 0x93 need not be repeated.
const std::string workedExampleFile =
    header + bytesOf({0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 0x1A, 0x01, 0xC3, 0x02, 0x01, 0x93, 0x3C, 0x64, 0x00, 0x40,
                      0x64, 0x28, 0x3C, 0x00, 0x00, 0x40, 0x00, 0x00, 0x43, 0x64, 0x50, 0x43, 0x00, 0x00, 0xFF, 0x2F,
                      0x00});

TEST(MidiFile, WorkedExampleByteForByte) {
    WorkedExample recording;
    const TempDir dir;
    const MidiWriter writer(dir.file("song.mid").c_str(), recording.analyzer, recording.wave);
    EXPECT_EQ(readFileBytes(dir.file("song.mid")), workedExampleFile);
    EXPECT_EQ(writer.trackLength, 26u);
    EXPECT_EQ(writer.eventCount, 3);
    EXPECT_STREQ(writer.headerChunkId, "MThd");
    EXPECT_STREQ(writer.trackChunkId, "MTrk");
}

// Decoded by the test's own reader: groups start where the previous one
// stopped, the first at tick 2, with running status throughout.
TEST(MidiFile, DecodesToTheNotesAndTimesOfTheGroups) {
    WorkedExample recording;
    const TempDir dir;
    const MidiWriter writer(dir.file("song.mid").c_str(), recording.analyzer, recording.wave);
    const DecodedMidi midi = decodeMidi(readFileBytes(dir.file("song.mid")));
    ASSERT_EQ(midi.error, "");
    EXPECT_EQ(midi.format, 1);
    EXPECT_EQ(midi.trackCount, 1);
    EXPECT_EQ(midi.division, 20);
    EXPECT_EQ(midi.declaredTrackLength, midi.trackBytes);
    EXPECT_EQ(midi.programs, std::vector<int>{2});
    // Key, start tick and length in ticks: the second group starts at 2 + 40 = 42.
    EXPECT_EQ(midi.notes, (std::vector<DecodedNote>{{60, 2, 40}, {64, 2, 40}, {67, 42, 80}}));
}

TEST(MidiFile, SingleEvent) {
    // Nothing sounds at onset 0, yet the note still comes at tick 2: an onset without notes takes
    // no time. The last span, 110250 - 88200 = 22050, is a quarter of the longest, so the note
    // lasts 80 / 4 = 20 ticks (0x14).
    AnalysedRecording recording({0, 88200}, 110250, {{440.0, 90000, 100000, 0.7}});
    const TempDir dir;
    const MidiWriter writer(dir.file("a.mid").c_str(), recording.analyzer, recording.wave);
    EXPECT_EQ(readFileBytes(dir.file("a.mid")),
              header + bytesOf({0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 0x0E, 0x01, 0xC3, 0x02, 0x01, 0x93, 0x45, 0x64, 0x14,
                                0x45, 0x00, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(MidiFile, ReplacesALongerExistingFile) {
    WorkedExample recording;
    const TempDir dir;
    // The new file has 48 bytes; were the old one only overwritten from its start, 952 of its
    // bytes would remain behind.
    dir.write("song.mid", std::string(1000, 'x'));
    const MidiWriter writer(dir.file("song.mid").c_str(), recording.analyzer, recording.wave);
    EXPECT_EQ(readFileBytes(dir.file("song.mid")), workedExampleFile);
}

TEST(MidiFile, UnopenablePathIsReportedAndConstructionReturns) {
    WorkedExample recording;
    const TempDir dir;
    testing::internal::CaptureStdout();
    const MidiWriter writer(dir.file("missing/song.mid").c_str(), recording.analyzer, recording.wave);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Open file\n");
    // The events are worked out even though no file can be written, and the missing folder is not
    // created.
    EXPECT_EQ(writer.eventCount, 3);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A write that fails (here: the file size limit, as on a full disk) is
// reported, and the good file of that name stays as it was.
TEST(MidiFile, FailedWriteKeepsTheEarlierFile) {
    WorkedExample recording;
    const TempDir dir;
    dir.write("song.mid", "earlier file");
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Less than the 48 bytes of the song, but enough for the 18 bytes of the message, since
    // GoogleTest captures stdout in a file under the same limit. Only the soft limit is lowered,
    // because an ordinary process could not raise the hard one again.
    small.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &small);
    testing::internal::CaptureStdout();
    { const MidiWriter writer(dir.file("song.mid").c_str(), recording.analyzer, recording.wave); }
    const std::string output = testing::internal::GetCapturedStdout();
    // Restored before the first check, so that a failure report or a later test can write files of
    // normal size.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(output, "Error: Write file\n");
    EXPECT_EQ(readFileBytes(dir.file("song.mid")), "earlier file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

// The track layout for event lists set by hand.
class TrackLayoutTest : public testing::Test {
protected:
    // Neighbouring entries with the same onsetIndex form one group, whose notes start together.
    struct Event {
        double key;
        double duration;
        double onsetIndex;
    };

    DecodedMidi write(const std::vector<Event>& list) {
        // Every row gets the new length, so no row keeps a size that disagrees with eventCount;
        // rows not set below stay 0.
        for (auto& row : writer.events) row.assign(list.size(), 0.0);
        for (std::size_t c = 0; c < list.size(); ++c) {
            writer.events[MidiWriter::noteRow][c] = list[c].key;
            writer.events[MidiWriter::durationRow][c] = list[c].duration;
            writer.events[MidiWriter::onsetIndexRow][c] = list[c].onsetIndex;
        }
        writer.eventCount = static_cast<std::int32_t>(list.size());
        const std::vector<unsigned char> bytes = writer.fileBytes();
        file.assign(bytes.begin(), bytes.end());
        return decodeMidi(file);
    }

    // The order of these members matters: the writer is constructed from dir and empty, so both
    // must come before it.
    TempDir dir;
    AnalysedRecording empty{{}, 0, {}};
    MidiWriter writer{dir.file("out.mid").c_str(), empty.analyzer, empty.wave};
    std::string file;
};

TEST_F(TrackLayoutTest, GroupStopsAfterItsFirstDuration) {
    // The first entry's 80 ticks hold for the whole group; the 20 and 40 of the others are not
    // used.
    const DecodedMidi midi = write({{60, 80, 0}, {64, 20, 0}, {67, 40, 0}});
    ASSERT_EQ(midi.error, "");
    EXPECT_EQ(midi.notes, (std::vector<DecodedNote>{{60, 2, 80}, {64, 2, 80}, {67, 2, 80}}));
}

TEST_F(TrackLayoutTest, EqualKeysInConsecutiveGroupsStaySeparate) {
    const DecodedMidi midi = write({{60, 40, 0}, {60, 20, 1}});
    ASSERT_EQ(midi.error, "");
    EXPECT_EQ(midi.notes, (std::vector<DecodedNote>{{60, 2, 40}, {60, 42, 20}}));
    // Each note takes 6 bytes, 3 to start and 3 to stop, as long as its delta times stay below 128
    // and fit one byte. The other 8 are the program change (3), the one note status byte (1) and
    // the end of track (4).
    EXPECT_EQ(midi.declaredTrackLength, 6u * 2 + 8);
}

TEST_F(TrackLayoutTest, EmptyEventListGivesAValidTrack) {
    const DecodedMidi midi = write({});
    ASSERT_EQ(midi.error, "");
    EXPECT_TRUE(midi.notes.empty());
    EXPECT_EQ(file, header + bytesOf({0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 7, 0x01, 0xC3, 0x02, 0x00, 0xFF, 0x2F, 0x00}));
}

// Values that the key table left as frequencies (or NaN) are no keys; they
// are left out, and the group's first written note times the group.
TEST_F(TrackLayoutTest, NotesThatAreNoKeysAreLeftOut) {
    // 5000 is skipped, so 60 times its group with 40 ticks instead of 80. The groups of NaN and
    // 128 lose their only note and take no time, which puts 26.1, written as key 26, at 2 + 40 =
    // 42.
    const DecodedMidi midi =
        write({{5000.0, 80, 0}, {60.0, 40, 0}, {std::nan(""), 20, 1}, {128.0, 20, 2}, {26.1, 20, 3}});
    ASSERT_EQ(midi.error, "");
    EXPECT_EQ(midi.declaredTrackLength, midi.trackBytes);
    EXPECT_EQ(midi.notes, (std::vector<DecodedNote>{{60, 2, 40}, {26, 42, 20}}));
}

TEST_F(TrackLayoutTest, OnlyNoKeysGiveTheEmptyTrack) {
    const DecodedMidi midi = write({{5000.0, 80, 0}});
    ASSERT_EQ(midi.error, "");
    EXPECT_TRUE(midi.notes.empty());
    // The same 7 bytes as for an empty list: 3 of program change and 4 of end of track, with no
    // note status byte.
    EXPECT_EQ(midi.declaredTrackLength, 7u);
}

} // namespace
