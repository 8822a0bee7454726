#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "enhanced/BandSounding.h"
#include "enhanced/BandSoundingGolden.h"

// The C++ inference gives what the training program computed with the
// same weights, in a full batch and in the part batch after it, so model
// file and code cannot drift.
TEST(BandSounding, GivesTheTrainingProgramsOutputs) {
    using namespace band_sounding_golden;
    static_assert(std::size(features) == std::size(soundings) && std::size(patches) == std::size(soundings));
    static_assert(std::size(features[0]) == activationFeatureCount && std::size(patches[0]) == bandPatchSize);
    static_assert(std::size(soundings) > activationBatchRows);
    for (std::size_t first = 0; first < std::size(soundings); first += activationBatchRows) {
        const std::size_t rows = std::min(activationBatchRows, std::size(soundings) - first);
        float rowFeatures[activationBatchRows * activationFeatureCount];
        float rowPatches[activationBatchRows * bandPatchSize];
        Activation rowEnsemble[activationBatchRows];
        for (std::size_t r = 0; r < rows; ++r) {
            std::copy(std::begin(features[first + r]), std::end(features[first + r]), rowFeatures + r * activationFeatureCount);
            std::copy(std::begin(patches[first + r]), std::end(patches[first + r]), rowPatches + r * bandPatchSize);
            rowEnsemble[r] = {ensemble[first + r][0], ensemble[first + r][1], 0.0f};
        }
        float out[activationBatchRows];
        bandSoundings(rowFeatures, rowEnsemble, rowPatches, rows, out);
        for (std::size_t r = 0; r < rows; ++r) EXPECT_NEAR(out[r], soundings[first + r], 1e-5) << first + r;
    }
}
