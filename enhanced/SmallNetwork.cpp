/*
 * Runs one forward pass with its standardised inputs in a fixed stack array, so nothing is
 * allocated; the logistic form maps that output into 0 to 1, an output of 0 giving 0.5.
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
        // An input's weights to the hidden units lie together: with 8 units, input 2 to unit 3 is
        // at 2 * 8 + 3 = 19.
        for (std::size_t i = 0; i < network.inputs; ++i) unit += inputs[i] * network.hiddenWeights[i * network.hidden + h];
        sum += std::tanh(unit) * network.outputWeights[h];
    }
    return sum;
}

double logisticNetwork(const SmallNetwork& network, const float* features) {
    return 1.0 / (1.0 + std::exp(-networkOutput(network, features)));
}
