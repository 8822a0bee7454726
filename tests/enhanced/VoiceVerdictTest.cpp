// The C++ inference of the voice verdict gives what the training program
// computed with the same weights, so model file and code cannot drift.
#include <gtest/gtest.h>

#include <iterator>

#include "enhanced/VoiceVerdict.h"
#include "enhanced/VoiceVerdictModel.h"
#include "enhanced/PitchEstimation.h"
#include "enhanced/VoiceVerdictGolden.h"

namespace {

TEST(VoiceVerdict, GivesTheTrainingProgramsOutputs) {
    static_assert(voice_model::inputs == voiceFeatureCount);
    static_assert(std::size(goldenInputs) == std::size(goldenVerdicts));
    for (std::size_t i = 0; i < std::size(goldenVerdicts); ++i)
        EXPECT_NEAR(voiceProbability(goldenInputs[i]), goldenVerdicts[i], 1e-5) << i;
}

} // namespace
