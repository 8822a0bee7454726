// The C++ inference of the note activation gives what the training program
// computed with the same weights, so model file and code cannot drift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "enhanced/NoteActivation.h"
#include "enhanced/NoteActivationGolden1.h"
#include "enhanced/NoteActivationGolden2.h"

namespace {

// Each model's outputs on its golden inputs.
template <std::size_t Count, std::size_t Inputs>
void expectGolden(const NoteModel& model, const float (&inputs)[Count][Inputs], const double (&expected)[Count][3]) {
    static_assert(Inputs == activationFeatureCount);
    for (std::size_t i = 0; i < Count; ++i) {
        const Activation activation = modelActivation(model, inputs[i]);
        EXPECT_NEAR(activation.sounding, expected[i][0], 1e-5) << i;
        EXPECT_NEAR(activation.onset, expected[i][1], 1e-5) << i;
        EXPECT_NEAR(activation.offset, expected[i][2], 1e-5) << i;
    }
}

TEST(NoteActivation, GivesTheTrainingProgramsOutputs) {
    static_assert(noteModelCount == 2);
    expectGolden(noteModels[0], goldenActivationInputs1, goldenActivations1);
    expectGolden(noteModels[1], goldenActivationInputs2, goldenActivations2);
}

// A key is read step after step through one window that keeps its
// logarithms while the level holds: the features must be those taken
// afresh, where the level changes (a loud note comes and goes), where
// steps are skipped, and at the recording's ends.
TEST(NoteActivation, WindowGivesTheFeaturesTakenAfresh) {
    constexpr std::size_t keys = 30;
    constexpr std::uint32_t steps = 400;
    KeyTracks tracks{KeyMatrix<float>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps),
                     KeyMatrix<std::uint8_t>(keys, steps)};
    KeyMatrix<float>& strengths = tracks.strengths;
    KeyMatrix<ShortFloat>& presences = tracks.presences;
    for (std::uint32_t step = 0; step < steps; ++step) {
        tracks.flux[step] = static_cast<float>(step % 17);
        for (std::size_t key = 0; key < keys; ++key) {
            const float swell = 1.0f + std::sin(0.05f * static_cast<float>(step) + static_cast<float>(key));
            const bool loud = key == 7 && step >= 150 && step < 170;
            strengths.at(step, key) = (step + key) % 5 == 0 ? 0.0f : (loud ? 80.0f : swell);
            presences.at(step, key) = toShortFloat(1.5f * swell);
            tracks.rises.at(step, key) = static_cast<std::uint8_t>((step * 7 + key) % 11);
        }
    }
    const ActivationFeatures features(tracks, 40, 0.02);
    ActivationFeatures::Window window;
    for (std::size_t key : {0u, 7u, 8u, 29u})
        for (std::uint32_t step = 0; step < steps; step += step % 50 == 49 ? 3 : 1) {
            float kept[activationFeatureCount];
            float fresh[activationFeatureCount];
            features.of(key, step, kept, window);
            ActivationFeatures::Window empty;
            features.of(key, step, fresh, empty);
            for (std::size_t i = 0; i < activationFeatureCount; ++i)
                ASSERT_EQ(kept[i], fresh[i]) << "key " << key << " step " << step << " feature " << i;
        }
}

} // namespace
