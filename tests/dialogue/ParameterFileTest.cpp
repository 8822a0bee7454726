/*
 * Feeds short texts to readParameterFile and checks its verdict and, for accepted texts, the four
 * values stored in TranscriptionSettings. One parameterised body runs once for each ParameterCase,
 * which pairs a text with its expected outcome. The cases cover different separators, blanks and
 * line breaks around them, and texts that end early or hold letters where a number belongs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/Transcription.h"
#include "dialogue/ParameterFile.h"

namespace {

struct ParameterCase {
    const char* name;
    const char* text;
    bool readable;
    // Refused texts leave these at zero; the test returns before comparing them.
    double maxFrequency = 0;
    double minFrequency = 0;
    std::int32_t tonesPerOctave = 0;
    double frameSeconds = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParameterCase.
void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.name; }

class ParameterFileTest : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterFileTest, ReadsFourValuesWithOneSeparatorBetweenThem) {
    std::istringstream in(GetParam().text);
    TranscriptionSettings analyzer;
    EXPECT_EQ(readParameterFile(in, analyzer), GetParam().readable);
    if (!GetParam().readable) return;
    EXPECT_EQ(analyzer.maxFrequency, GetParam().maxFrequency);
    EXPECT_EQ(analyzer.minFrequency, GetParam().minFrequency);
    EXPECT_EQ(analyzer.tonesPerOctave, GetParam().tonesPerOctave);
    EXPECT_EQ(analyzer.frameSeconds, GetParam().frameSeconds);
}

// Names become part of the test names, so they must be unique. In BlanksOnly the 0 of 0.05 is also
// taken as a separator, and the .05 left still reads as 0.05.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterFileTest,
    testing::Values(ParameterCase{"Semicolons", "880;110;24;0.05", true, 880, 110, 24, 0.05},
                    ParameterCase{"BlanksAfterSeparators", "880; 110; 24; 0.05", true, 880, 110, 24, 0.05},
                    ParameterCase{"Commas", "880,110,24,0.05", true, 880, 110, 24, 0.05},
                    ParameterCase{"FourLines", "880,\n110,\n24,\n0.05\n", true, 880, 110, 24, 0.05},
                    ParameterCase{"BlanksBeforeSeparators", " 880 ;\t110 ; 24 ; 0.05 trailing words", true, 880,
                                  110, 24, 0.05},
                    // White space alone: the first digit of each later value is taken as the separator.
                    ParameterCase{"BlanksOnly", "880 110 24 0.05", true, 880, 10, 4, 0.05},
                    ParameterCase{"Empty", "", false},
                    ParameterCase{"ThreeValues", "880;110;24", false},
                    ParameterCase{"LettersForTones", "880;110;dvanact;0.1", false},
                    ParameterCase{"Words", "maximum 880", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
