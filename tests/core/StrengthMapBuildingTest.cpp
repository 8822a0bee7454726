// A strength map built a step at a time: every step its own column while
// the budget holds, then neighbouring columns merged by their maximum, so
// that it never holds more than its budget; values divided by the strongest.
#include <gtest/gtest.h>

#include <vector>

#include "core/StrengthMapBuilding.h"

namespace {

// Two rows; step s has s + 1 in the first row and 100 - s in the second.
StrengthMap mapOfSteps(std::uint32_t steps, std::uint32_t budget) {
    StrengthMapBuilder builder({100.0, 200.0}, 0.02, budget);
    for (std::uint32_t s = 0; s < steps; ++s) {
        const ShortFloat column[] = {toShortFloat(s + 1.0f), toShortFloat(100.0f - s)};
        builder.add(column);
    }
    return builder.finish(100.0f);
}

TEST(StrengthMapBuilding, StepsUnderTheBudgetAreColumnsAndLongerMapsMergeByMaximum) {
    const StrengthMap small = mapOfSteps(6, 8);
    EXPECT_EQ(small.columns, 6u);
    EXPECT_EQ(small.stepSeconds, 0.02);
    EXPECT_EQ(small.frequencies, (std::vector<double>{100.0, 200.0}));
    ASSERT_EQ(small.values.size(), 12u);
    EXPECT_NEAR(fromShortFloat(small.values[2 * 5]), 0.06, 0.003);
    EXPECT_NEAR(fromShortFloat(small.values[2 * 5 + 1]), 0.95, 0.003);

    // 21 steps on a budget of 8: merged twice, four steps a column, the
    // last column holding steps 20 alone.
    const StrengthMap merged = mapOfSteps(21, 8);
    EXPECT_EQ(merged.stepSeconds, 0.08);
    ASSERT_EQ(merged.columns, 6u);
    ASSERT_EQ(merged.values.size(), 12u);
    for (std::uint32_t column = 0; column < merged.columns; ++column) {
        const std::uint32_t firstStep = 4 * column;
        const std::uint32_t lastStep = std::min(firstStep + 3, 20u);
        EXPECT_NEAR(fromShortFloat(merged.values[2 * column]), (lastStep + 1) / 100.0, 0.003) << column;
        EXPECT_NEAR(fromShortFloat(merged.values[2 * column + 1]), (100.0 - firstStep) / 100.0, 0.003) << column;
    }
    for (std::uint32_t steps : {100u, 1000u, 5000u}) EXPECT_LE(mapOfSteps(steps, 8).columns, 9u) << steps;
}

} // namespace
