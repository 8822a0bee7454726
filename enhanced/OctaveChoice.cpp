/*
 * Standardises the features, sends them through one tanh layer to three logits and returns the
 * side with the largest among those the grid has. It keeps no state between calls.
 */
#include "enhanced/OctaveChoice.h"

#include <algorithm>
#include <cmath>

#include "enhanced/OctaveChoiceModel.h"

int octaveChoice(const float* features, bool hasBelow, bool hasAbove, double* probabilities) {
    using namespace octave_model;
    double inputs[octave_model::inputs];
    for (std::size_t i = 0; i < octave_model::inputs; ++i) inputs[i] = (features[i] - inputMean[i]) / inputSpread[i];
    // A side the grid lacks (the analysed range ends there) reads as a usual one.
    for (std::size_t k = 0; k < 4; ++k) {
        // Zero is the trained mean once standardised, so this must follow the scaling above.
        // Features 0 to 3 belong to the side below, 8 to 11 to the side above.
        if (!hasBelow) inputs[k] = 0.0;
        if (!hasAbove) inputs[8 + k] = 0.0;
    }
    double logits[3] = {outputBias[0], outputBias[1], outputBias[2]};
    for (std::size_t h = 0; h < octave_model::hidden; ++h) {
        double unit = hiddenBias[h];
        for (std::size_t i = 0; i < octave_model::inputs; ++i) unit += inputs[i] * hiddenWeights[i * octave_model::hidden + h];
        const double activation = std::tanh(unit);
        for (int side = 0; side < 3; ++side) logits[side] += activation * outputWeights[h * 3 + side];
    }
    const bool has[3] = {hasBelow, true, hasAbove};
    // The pitch found is there whatever the grid, and a side must strictly exceed it to win.
    int chosen = 1;
    for (int side = 0; side < 3; ++side)
        if (has[side] && logits[side] > logits[chosen]) chosen = side;
    if (probabilities) {
        double sum = 0.0;
        for (int side = 0; side < 3; ++side) {
            // Taking off the chosen logit keeps each exponent at or below 0, so nothing overflows
            // and the sum is at least 1.
            probabilities[side] = has[side] ? std::exp(logits[side] - logits[chosen]) : 0.0;
            sum += probabilities[side];
        }
        for (int side = 0; side < 3; ++side) probabilities[side] /= sum;
    }
    return chosen;
}
