// The C++ inference of the octave choice gives what the training program
// computed with the same weights, so model file and code cannot drift.
#include <gtest/gtest.h>

#include <iterator>

#include "enhanced/OctaveChoice.h"
#include "enhanced/OctaveChoiceGolden.h"
#include "enhanced/OctaveChoiceModel.h"
#include "enhanced/PitchEstimation.h"

namespace {

TEST(OctaveChoice, GivesTheTrainingProgramsOutputs) {
    static_assert(octave_model::inputs == octaveFeatureCount);
    static_assert(std::size(goldenOctaveInputs) == std::size(goldenOctaveChoices));
    for (std::size_t i = 0; i < std::size(goldenOctaveChoices); ++i) {
        const float* features = goldenOctaveInputs[i];
        // A side the grid lacks has features of zeros.
        const bool hasBelow = features[0] != 0 || features[1] != 0 || features[2] != 0 || features[3] != 0;
        const bool hasAbove = features[8] != 0 || features[9] != 0 || features[10] != 0 || features[11] != 0;
        double probabilities[3];
        const int chosen = octaveChoice(features, hasBelow, hasAbove, probabilities);
        int expected = 1;
        for (int side = 0; side < 3; ++side) {
            EXPECT_NEAR(probabilities[side], goldenOctaveChoices[i][side], 1e-5) << i << " side " << side;
            if (goldenOctaveChoices[i][side] > goldenOctaveChoices[i][expected]) expected = side;
        }
        EXPECT_EQ(chosen, expected) << i;
    }
}

} // namespace
