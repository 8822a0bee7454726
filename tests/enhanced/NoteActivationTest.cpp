// The C++ inference of the note activation gives what the training program
// computed with the same weights, so model file and code cannot drift.
#include <gtest/gtest.h>

#include <iterator>

#include "enhanced/NoteActivation.h"
#include "enhanced/NoteActivationGolden.h"
#include "enhanced/NoteActivationModel.h"

namespace {

TEST(NoteActivation, GivesTheTrainingProgramsOutputs) {
    static_assert(activation_model::inputs == activationFeatureCount);
    static_assert(std::size(goldenActivationInputs) == std::size(goldenActivations));
    for (std::size_t i = 0; i < std::size(goldenActivations); ++i) {
        const Activation activation = noteActivation(goldenActivationInputs[i]);
        EXPECT_NEAR(activation.sounding, goldenActivations[i][0], 1e-5) << i;
        EXPECT_NEAR(activation.onset, goldenActivations[i][1], 1e-5) << i;
        EXPECT_NEAR(activation.offset, goldenActivations[i][2], 1e-5) << i;
    }
}

} // namespace
