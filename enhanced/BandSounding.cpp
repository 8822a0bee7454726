/*
 * Runs a small trained network over a batch of rows: each row's features, the ensemble's two
 * outputs as logits and its band patch are joined, standardised, passed through two tanh layers
 * and one linear output, and squashed back to a probability. The scratch arrays are sized for a
 * full batch, and no state is kept between calls.
 */
#include "enhanced/BandSounding.h"

#include <algorithm>
#include <cmath>

#include "enhanced/BandSoundingModel.h"
#include "enhanced/VectorKernels.h"

namespace {

using namespace band_sounding_model;
static_assert(inputs == bandSoundingInputs);
static_assert(hidden % enhanced::vectorPadding == 0);

float logit(float probability) {
    // The clamp keeps the logarithm finite at probabilities of 0 and 1: the result stays within
    // about 9.21 either side of zero.
    const float p = std::clamp(probability, 1e-4f, 1.0f - 1e-4f);
    return std::log(p / (1.0f - p));
}

// The network's inputs of one row, as its training reads them.
void inputsOf(const float* features, const Activation& ensemble, const float* patch, float* in) {
    std::copy(features, features + activationFeatureCount, in);
    in[activationFeatureCount] = logit(ensemble.onset);
    in[activationFeatureCount + 1] = logit(ensemble.sounding);
    std::copy(patch, patch + bandPatchSize, in + activationFeatureCount + 2);
}

} // namespace

void bandSoundings(const float* features, const Activation* ensemble, const float* patches, std::size_t rows,
                   float* sounding) {
    float standardised[activationBatchRows * inputs] = {};
    // Rows beyond the batch size are dropped, and their entries in sounding stay unwritten.
    rows = std::min(rows, activationBatchRows);
    for (std::size_t r = 0; r < rows; ++r) {
        float* in = standardised + r * inputs;
        inputsOf(features + r * activationFeatureCount, ensemble[r], patches + r * bandPatchSize, in);
        for (std::size_t i = 0; i < inputs; ++i) in[i] = (in[i] - inputMean[i]) / inputSpread[i];
    }
    float first[activationBatchRows * hidden];
    enhanced::tanhLayer(standardised, rows, inputs, firstWeights, firstBias, hidden, first);
    float second[activationBatchRows * hidden];
    enhanced::tanhLayer(first, rows, hidden, secondWeights, secondBias, hidden, second);
    float logits[activationBatchRows];
    enhanced::linearLayer(second, rows, hidden, soundingWeights, &soundingBias, 1, logits);
    for (std::size_t r = 0; r < rows; ++r) sounding[r] = 1.0f / (1.0f + std::exp(-logits[r]));
}
