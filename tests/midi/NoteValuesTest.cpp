#include <gtest/gtest.h>

#include <cmath>

#include "midi/MidiWriter.h"
#include "support/MidiDecoder.h"
#include "support/TempDir.h"
#include "MidiFixture.h"

namespace {

struct Note {
    double duration;
    double onsetIndex;
    bool operator==(const Note&) const = default;
};

void PrintTo(const Note& note, std::ostream* os) { *os << note.duration << "@" << note.onsetIndex; }

std::vector<Note> scoreNotes(const MidiWriter& writer) {
    std::vector<Note> notes;
    for (std::uint32_t c = 0; c < writer.noteCount; ++c)
        notes.push_back({writer.score[MidiWriter::durationRow][c], writer.score[MidiWriter::onsetIndexRow][c]});
    return notes;
}

struct AssignmentCase {
    const char* name;
    std::vector<std::uint32_t> onsets;
    std::uint32_t sampleCount;
    std::vector<double> ends; // tone events in stored order, all at 440 Hz
    std::vector<Note> notes;
};

void PrintTo(const AssignmentCase& c, std::ostream* os) { *os << c.name; }

class NoteAssignmentTest : public testing::TestWithParam<AssignmentCase> {};

// A tone goes to the onset interval in which it ends; the interval's span
// against the longest span L gives a whole, half or quarter note.
TEST_P(NoteAssignmentTest, GivesEachToneItsOnsetAndNoteValue) {
    const AssignmentCase& c = GetParam();
    AnalysedRecording recording({}, c.sampleCount, {});
    recording.analyzer.onsets = c.onsets;
    recording.analyzer.onsetCount = static_cast<std::uint32_t>(c.onsets.size());
    for (double end : c.ends) {
        recording.analyzer.toneEvents[PitchAnalyzer::frequencyRow].push_back(440.0);
        recording.analyzer.toneEvents[PitchAnalyzer::startRow].push_back(end - 500);
        recording.analyzer.toneEvents[PitchAnalyzer::endRow].push_back(end);
        recording.analyzer.toneEvents[PitchAnalyzer::peakRow].push_back(0.5);
    }
    recording.analyzer.toneCount = static_cast<std::uint32_t>(c.ends.size());
    const TempDir dir;
    const MidiWriter writer(dir.file("out.mid").c_str(), recording.analyzer, recording.wave);
    EXPECT_EQ(scoreNotes(writer), c.notes);
    for (std::uint32_t col = 0; col < writer.noteCount; ++col) {
        EXPECT_EQ(writer.score[MidiWriter::noteRow][col], 69.0);
        EXPECT_EQ(writer.score[MidiWriter::deltaRow][col], 0.0);
        EXPECT_EQ(writer.score[MidiWriter::peakRow][col], 0.5);
    }
}

// Onsets 0, 88200, 132300, 154350 in 176400 samples: spans 88200, 44100,
// 22050 and 22050, so L = 88200.
const std::vector<std::uint32_t> fourOnsets = {0, 88200, 132300, 154350};

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteAssignmentTest,
    testing::Values(
        AssignmentCase{"WholeHalfQuarterAndLast", fourOnsets, 176400, {50000, 100000, 140000, 160000},
                       {{80, 0}, {40, 1}, {20, 2}, {20, 3}}},
        AssignmentCase{"EndsOnOnsetsOrOutsideGiveNothing", fourOnsets, 176400, {88200, 176400, 0, 180000, 50000},
                       {{80, 0}}},
        // s = 66150 lies 22050 from both L and L/2.
        AssignmentCase{"SharedNearestDistance", {0, 88200, 154350}, 180000, {100000}, {}},
        AssignmentCase{"SingleOnset", {10000}, 100000, {10001, 99999, 10000, 100000, 5000}, {{80, 0}, {80, 0}}},
        // The last span 83800 is not L itself but nearest to it.
        AssignmentCase{"LastSpanNearestToLongest", {0, 88200}, 172000, {100000}, {{80, 1}}},
        AssignmentCase{"LastSpanInTheEighthWindow", {0, 88200}, 99200, {95000}, {{20, 1}}},
        AssignmentCase{"ColumnsKeepToneOrder", fourOnsets, 176400, {100000, 50000}, {{40, 1}, {80, 0}}},
        AssignmentCase{"NoOnsets", {}, 176400, {50000, 100000}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoteValues, SpansReachToTheNextOnsetAndToTheEnd) {
    AnalysedRecording recording({0, 88200, 132300, 154350}, 176400, {});
    const TempDir dir;
    const MidiWriter writer(dir.file("out.mid").c_str(), recording.analyzer, recording.wave);
    EXPECT_EQ(writer.noteSpans, (std::vector<std::uint32_t>{88200, 44100, 22050, 22050}));
    EXPECT_EQ(writer.noteCount, 0u);
}

// With L = 8000 the window around L/2 = 4000 reaches below zero (tolerance
// 4410) and holds the span 1; an unsigned bound would wrap and give 20.
TEST(NoteValues, LowerWindowBoundMayFallBelowZero) {
    AnalysedRecording recording({0, 8000, 8001}, 8002, {{440, 0, 8000.5, 0.5}});
    const TempDir dir;
    const MidiWriter writer(dir.file("out.mid").c_str(), recording.analyzer, recording.wave);
    EXPECT_EQ(scoreNotes(writer), (std::vector<Note>{{40, 1}}));
}

// 56.6 Hz (55 Hz at 24 tones per octave, one step up) lies between the
// narrow windows of keys 33 and 34: no key, so it is not written, and it
// does not count as key 56's neighbour. 55.0 Hz lies inside key 33's window.
TEST(NoteValues, FrequencyBetweenKeyWindowsIsLeftOut) {
    const double between = 55.0 * std::pow(2.0, 1.0 / 24.0);
    AnalysedRecording recording({0}, 100000, {{55.0, 0, 50000, 0.5}, {between, 0, 50000, 0.9}, {208.0, 0, 50000, 0.4}});
    const TempDir dir;
    const MidiWriter writer(dir.file("out.mid").c_str(), recording.analyzer, recording.wave);
    ASSERT_EQ(writer.noteCount, 3u);
    EXPECT_EQ(writer.score[MidiWriter::noteRow][0], 33.0);
    EXPECT_TRUE(std::isnan(writer.score[MidiWriter::noteRow][1]));
    EXPECT_EQ(writer.score[MidiWriter::noteRow][2], 56.0);
    const DecodedMidi midi = decodeMidi(readFileBytes(dir.file("out.mid")));
    EXPECT_EQ(midi.notes, (std::vector<DecodedNote>{{33, 2, 80}, {56, 2, 80}}));
}

} // namespace
