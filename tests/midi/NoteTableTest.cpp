#include <gtest/gtest.h>

#include <cmath>

#include "midi/MidiWriter.h"
#include "midi/NoteTable.h"

namespace {

// Checked against equal temperament, not against the table's own text:
// every range holds its key's pitch, and the keys run 20 to 110 in steps of 1.
TEST(NoteTable, EveryRangeHoldsItsEqualTemperedPitch) {
    ASSERT_EQ(keyRanges.front().key, 20);
    for (std::size_t i = 0; i < keyRanges.size(); ++i) {
        const KeyRange& range = keyRanges[i];
        if (i > 0) {
            EXPECT_EQ(range.key, keyRanges[i - 1].key + 1);
        }
        const double pitch = 440.0 * std::pow(2.0, (range.key - 69) / 12.0);
        EXPECT_LT(range.lower, pitch) << range.key;
        EXPECT_GT(range.upper, pitch) << range.key;
        // Ranges stop before the midpoint to the next pitch (keys 20 to 34
        // are narrow windows of 0.2 Hz).
        EXPECT_LT(range.upper, pitch * (1.0 + std::pow(2.0, 1.0 / 12.0)) / 2.0) << range.key;
    }
    EXPECT_EQ(keyRanges.back().key, 110);
}

struct Lookup {
    double frequency;
    double result;
};

void PrintTo(const Lookup& lookup, std::ostream* os) { *os << lookup.frequency; }

class KeyLookupTest : public testing::TestWithParam<Lookup> {};

TEST_P(KeyLookupTest, GivesTheFirstRangeStrictlyHoldingTheFrequency) {
    EXPECT_EQ(keyForFrequency(GetParam().frequency), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyLookupTest,
    testing::Values(Lookup{440.0, 69}, Lookup{27.5, 21}, Lookup{25.9, 20}, Lookup{4800.0, 110},
                    // Between windows, below and above the table, bounds themselves, gaps: unchanged.
                    Lookup{26.1, 26.1}, Lookup{60.0, 60.0}, Lookup{25.856, 25.856}, Lookup{5000.0, 5000.0},
                    Lookup{63.5704, 63.5704}, Lookup{63.5705, 63.5705}, Lookup{240.0, 240.0},
                    Lookup{240.005, 240.005}, Lookup{4838.324, 4838.324},
                    Lookup{63.57, 35}, Lookup{63.571, 36},
                    // Keys 105 and 106 overlap; the first row wins.
                    Lookup{3624.625, 105}, Lookup{3624.63, 106},
                    Lookup{427.6491, 69}, Lookup{453.0779, 69}, Lookup{254.2821, 60}, Lookup{269.4009, 60},
                    Lookup{261.626, 60}, Lookup{1661.22, 92}));

TEST(NoteTable, NotANumberStaysUnchanged) {
    EXPECT_TRUE(std::isnan(keyForFrequency(std::nan(""))));
}

} // namespace
