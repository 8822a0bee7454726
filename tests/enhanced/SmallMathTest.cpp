// The median of magnitudes by eighths of an octave is the median the full reordering
// finds, and leaves the values where they were.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "enhanced/SmallMath.h"

namespace {

// Lists of random values go through both medianOfMagnitudes and medianOf, and the two results must
// be exactly equal. Each row of the table sets a list's length, its share of zeros, its ties and
// one special value in front.
struct MedianCase {
    const char* what;
    std::size_t count;
    double zeroShare;   // of the values exactly 0
    int distinctValues; // 0: any float; otherwise values drawn from so many
    float special;      // put at the front, or 0
};

TEST(SmallMath, MedianOfMagnitudesIsTheMedian) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const MedianCase cases[] = {
        {"one value", 1, 0.0, 0, 0.0f},
        {"two values: the upper", 2, 0.0, 0, 0.0f},
        {"a spectrum's worth", 2049, 0.0, 0, 0.0f},
        {"an even count", 2048, 0.0, 0, 0.0f},
        {"most of them silent", 1001, 0.8, 0, 0.0f},
        {"all silent", 300, 1.0, 0, 0.0f},
        {"ties within one eighth of an octave", 999, 0.1, 3, 0.0f},
        {"subnormal", 501, 0.3, 0, 5 * tiny},
        {"a negative value", 777, 0.0, 0, -1.0f},
        {"minus zero", 777, 0.0, 0, -0.0f},
        {"infinity", 778, 0.0, 0, std::numeric_limits<float>::infinity()},
    };
    // One seeded generator serves the cases in turn, so a case added or moved changes the values
    // drawn for those after it.
    std::mt19937 random(7);
    for (const MedianCase& c : cases) {
        std::uniform_real_distribution<float> exponent(-12.0f, 3.0f);
        // The upper bound may not fall below 0, so cases without ties get 0 to 0; 3 distinct
        // values give picks 0 to 2, hence 1.0, 1.01 and 1.02.
        std::uniform_int_distribution<int> pick(0, c.distinctValues > 0 ? c.distinctValues - 1 : 0);
        std::bernoulli_distribution silent(c.zeroShare);
        std::vector<float> values(c.count);
        for (float& value : values)
            value = silent(random) ? 0.0f
                    : c.distinctValues > 0 ? 1.0f + 0.01f * static_cast<float>(pick(random))
                                           : std::pow(10.0f, exponent(random));
        // Minus zero compares equal to 0, so only its sign bit tells it from no special value.
        if (c.special != 0.0f || std::signbit(c.special)) values[0] = c.special;
        const std::vector<float> kept = values;
        // medianOf gets its own copy, so its reordering cannot disturb the check on values below.
        std::vector<float> reordered = values;
        std::vector<float> scratch;
        const float median = medianOfMagnitudes(values.data(), values.size(), scratch, -1.0f);
        EXPECT_EQ(median, medianOf(reordered, -1.0f)) << c.what;
        EXPECT_EQ(values, kept) << c.what;
    }
    std::vector<float> scratch;
    // With a count of 0 the fallback, -1, comes back.
    EXPECT_EQ(medianOfMagnitudes(nullptr, 0, scratch, -1.0f), -1.0f) << "none";
}

} // namespace
