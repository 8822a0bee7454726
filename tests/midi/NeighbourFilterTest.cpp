/*
 * Tests how MidiWriter thins out a score: within a group of columns with the same onset, a key
 * gives way to a louder one at most two semitones away. The fixture constructs a writer from an
 * empty recording, overwrites its score and calls filterNeighbours() itself; the tests then read
 * the surviving columns from events and the losers from droppedNotes. A table of small cases fixes
 * the rule, and the tests after it look at the record of drops, large groups and the copied rows.
 */
#include <gtest/gtest.h>

#include "midi/MidiWriter.h"
#include "support/TempDir.h"
#include "MidiFixture.h"

namespace {

struct Column {
    double key;
    double onsetIndex;
    double peak;
};

// The score is given column by column, in the order in which the filter meets it.
struct FilterCase {
    const char* name;
    std::vector<Column> score;
    std::vector<double> keptKeys; // the keys of events, in order
};

// GoogleTest finds this overload through the namespace of FilterCase and prints the name of a
// failing case instead of its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// A writer of an empty recording whose score is then set by hand.
class NeighbourFilterTest : public testing::TestWithParam<FilterCase> {
protected:
    // Sets all that the filter needs, rows and noteCount together, and may be called again on the
    // same writer.
    void filter(const std::vector<Column>& columns) {
        for (auto& row : writer.score) row.assign(columns.size(), 0.0);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            writer.score[MidiWriter::noteRow][c] = columns[c].key;
            // A different duration for each column (20, 21, 22...) shows which columns survived,
            // even where keys repeat.
            writer.score[MidiWriter::durationRow][c] = 20.0 + static_cast<double>(c);
            writer.score[MidiWriter::onsetIndexRow][c] = columns[c].onsetIndex;
            writer.score[MidiWriter::peakRow][c] = columns[c].peak;
        }
        writer.noteCount = static_cast<std::uint32_t>(columns.size());
        writer.filterNeighbours();
    }

    std::vector<double> keptKeys() const {
        return {writer.events[MidiWriter::noteRow].begin(), writer.events[MidiWriter::noteRow].end()};
    }

    // The writer is constructed from the two members above it, so they must stay in this order.
    TempDir dir;
    AnalysedRecording empty{{}, 0, {}};
    MidiWriter writer{dir.file("out.mid").c_str(), empty.analyzer, empty.wave};
};

TEST_P(NeighbourFilterTest, KeepsTheLouderOfNeighbouringKeysInEachGroup) {
    filter(GetParam().score);
    EXPECT_EQ(keptKeys(), GetParam().keptKeys);
    // eventCount is stored apart from the rows, so it is checked on its own.
    EXPECT_EQ(writer.eventCount, static_cast<std::int32_t>(GetParam().keptKeys.size()));
}

// A key counts with its largest peak in the group: with 60 at 0.3 and 0.9 and 61 at 0.6, key 61
// goes and both columns of 60 stay. Only a strictly louder neighbour removes a key, so equal peaks
// keep both.
INSTANTIATE_TEST_SUITE_P(
    Groups, NeighbourFilterTest,
    testing::Values(
        FilterCase{"SemitoneQuieterFirst", {{60, 0, 0.5}, {61, 0, 0.8}}, {61}},
        FilterCase{"SemitoneQuieterLast", {{61, 0, 0.8}, {60, 0, 0.5}}, {61}},
        FilterCase{"LouderFirst", {{60, 0, 0.8}, {61, 0, 0.5}}, {60}},
        FilterCase{"EqualLoudnessKeepsBoth", {{60, 0, 0.5}, {62, 0, 0.5}}, {60, 62}},
        FilterCase{"ThreeApartAreNoNeighbours", {{60, 0, 0.2}, {63, 0, 0.9}}, {60, 63}},
        // Decisions are pairwise: 62 loses to 60 even though 61 loses too.
        FilterCase{"PairwiseNotChained", {{60, 0, 0.9}, {61, 0, 0.5}, {62, 0, 0.7}}, {60}},
        FilterCase{"FourApartBothStay", {{60, 0, 0.9}, {62, 0, 0.5}, {64, 0, 0.9}}, {60, 64}},
        FilterCase{"LoudnessIsTheLargestPeakOfTheKey", {{60, 0, 0.3}, {60, 0, 0.9}, {61, 0, 0.6}}, {60, 60}},
        FilterCase{"EveryColumnOfTheLosingKeyGoes", {{60, 0, 0.9}, {61, 0, 0.6}, {61, 0, 0.2}}, {60}},
        FilterCase{"OneColumnGroupIsNeverFiltered", {{60, 0, 0.1}, {61, 1, 0.9}, {65, 1, 0.9}}, {60, 61, 65}},
        FilterCase{"AdjacentGroupsDoNotInteract", {{60, 0, 0.1}, {64, 0, 0.9}, {61, 1, 0.9}, {65, 1, 0.2}},
                   {60, 64, 61, 65}},
        FilterCase{"GapsInOnsetNumbers", {{60, 2, 0.5}, {61, 2, 0.8}, {70, 7, 0.5}, {71, 7, 0.4}}, {61, 70}},
        // The loser at onset 5 also leaves a later run with onset 5.
        FilterCase{"LaterRunWithTheSameOnset", {{60, 5, 0.5}, {61, 5, 0.8}, {70, 6, 0.5}, {60, 5, 0.9}}, {61, 70}},
        FilterCase{"EmptyScore", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every key that lost at an onset is recorded once, ordered by key and onset.
TEST_F(NeighbourFilterTest, RecordsEachDropOnce) {
    // At onset 3, key 62 is quieter than both 61 and 60 but is listed once. Onset 4 drops 70 and
    // onset 5 drops 60, which therefore appears twice, with onsets 3 and 5.
    filter({{61, 3, 0.8}, {60, 3, 0.5}, {62, 3, 0.1}, {70, 4, 0.1}, {69, 4, 0.2}, {60, 5, 0.1}, {61, 5, 0.2}});
    EXPECT_EQ(writer.droppedNotes[MidiWriter::droppedKeyRow], (std::vector<double>{60, 60, 62, 70}));
    EXPECT_EQ(writer.droppedNotes[MidiWriter::droppedOnsetRow], (std::vector<double>{3, 5, 3, 4}));
}

// A group of many notes is decided as a small one: a chromatic cluster of
// rising loudness keeps only its loudest key, and a whole-tone run of equal
// loudness keeps every key.
TEST_F(NeighbourFilterTest, LargeGroupsDecideAsSmallOnes) {
    std::vector<Column> cluster;
    // Keys 40 to 89 with peaks 0 to 0.49, each in 5000 / 50 = 100 columns. Every key but 89 has a
    // louder one a semitone above, so the 100 columns of 89 remain.
    for (int i = 0; i < 5000; ++i) cluster.push_back({static_cast<double>(40 + i % 50), 0, (i % 50) / 100.0});
    filter(cluster);
    EXPECT_EQ(writer.eventCount, 100);
    for (std::int32_t c = 0; c < writer.eventCount; ++c) EXPECT_EQ(writer.events[MidiWriter::noteRow][c], 89.0);

    std::vector<Column> run;
    // Keys 40, 42 up to 98 are neighbours two semitones apart, but none is louder. The count of
    // 5000, not 5100, also shows that a second call replaces the earlier events.
    for (int i = 0; i < 5000; ++i) run.push_back({static_cast<double>(40 + 2 * (i % 30)), 1, 0.5});
    filter(run);
    EXPECT_EQ(writer.eventCount, 5000);
}

// A TEST_F on a parameterised fixture runs once and has no parameter, so its body must not call
// GetParam().
TEST_F(NeighbourFilterTest, EventsCopyTheSurvivingColumnsInScoreOrder) {
    filter({{60, 0, 0.9}, {61, 0, 0.5}, {67, 1, 0.5}});
    EXPECT_EQ(writer.events[MidiWriter::noteRow], (std::vector<double>{60, 67}));
    EXPECT_EQ(writer.events[MidiWriter::deltaRow], (std::vector<double>{0, 0}));
    // Column 1, key 61 with duration 21, is gone; 20 and 22 belong to columns 0 and 2.
    EXPECT_EQ(writer.events[MidiWriter::durationRow], (std::vector<double>{20, 22}));
    EXPECT_EQ(writer.events[MidiWriter::onsetIndexRow], (std::vector<double>{0, 1}));
}

} // namespace
