/*
 * Evaluates a one-hidden-layer tanh network, raw or squashed to a probability, and separately
 * rewrites such a layer so that it takes unstandardised inputs.
 */
#include "enhanced/SmallNetwork.h"

#include <cassert>
#include <cmath>

double networkOutput(const SmallNetwork& network, const float* features) {
    assert(network.inputs <= smallNetworkMaxInputs);
    double inputs[smallNetworkMaxInputs];
    for (std::size_t i = 0; i < network.inputs; ++i)
        inputs[i] = (features[i] - network.inputMean[i]) / network.inputSpread[i];
    double sum = network.outputBias;
    for (std::size_t h = 0; h < network.hidden; ++h) {
        double unit = network.hiddenBias[h];
        // Input-major: with 8 hidden units, input 2 reaches unit 3 through weight 2 * 8 + 3 = 19.
        for (std::size_t i = 0; i < network.inputs; ++i) unit += inputs[i] * network.hiddenWeights[i * network.hidden + h];
        sum += std::tanh(unit) * network.outputWeights[h];
    }
    return sum;
}

double logisticNetwork(const SmallNetwork& network, const float* features) {
    return 1.0 / (1.0 + std::exp(-networkOutput(network, features)));
}

void foldStandardisation(std::size_t inputs, std::size_t hidden, const float* mean, const float* spread,
                         const float* weights, const float* bias, const std::uint8_t* rows, std::size_t stride,
                         std::size_t offset, float* outWeights, float* outBias) {
    // (x - mean) / spread * weight splits into x * (weight / spread) less a constant for the bias.
    // Mean 2, spread 4, weight 8 and bias 1 fold to weight 2 and bias -3; x = 6 gives 9 either
    // way.
    for (std::size_t h = 0; h < hidden; ++h) {
        double folded = bias[h];
        for (std::size_t i = 0; i < inputs; ++i) {
            const float weight = weights[i * hidden + h];
            outWeights[(rows ? rows[i] : i) * stride + offset + h] = weight / spread[i];
            folded -= double{mean[i]} / spread[i] * weight;
        }
        outBias[offset + h] = static_cast<float>(folded);
    }
}
