#pragma once

#include <cstddef>
#include <cstdint>

// The weights of a trained verdict of one hidden layer (written by the
// training scripts in train/ as a namespace of arrays).
struct SmallNetwork {
    std::size_t inputs = 0;
    std::size_t hidden = 0;
    const float* inputMean = nullptr;
    const float* inputSpread = nullptr;
    const float* hiddenWeights = nullptr; // input-major
    const float* hiddenBias = nullptr;
    const float* outputWeights = nullptr;
    float outputBias = 0.0f;
};

// The most inputs a network may have.
inline constexpr std::size_t smallNetworkMaxInputs = 40;

// Inputs standardised by the mean and spread, hidden = tanh(inputs x
// hiddenWeights + hiddenBias), and the output hidden . outputWeights +
// outputBias (a verdict's log-odds, or an estimate).
double networkOutput(const SmallNetwork& network, const float* features);

// The probability logistic(networkOutput).
double logisticNetwork(const SmallNetwork& network, const float* features);

// The mean of the verdicts (logisticNetwork) of the members of an ensemble
// written by a training script: arrays of one row a member.
template <std::size_t members, std::size_t inputs, std::size_t hidden>
double meanVerdict(const float (&inputMean)[members][inputs], const float (&inputSpread)[members][inputs],
                   const float (&hiddenWeights)[members][inputs * hidden], const float (&hiddenBias)[members][hidden],
                   const float (&outputWeights)[members][hidden], const float (&outputBias)[members],
                   const float* features) {
    static_assert(inputs <= smallNetworkMaxInputs);
    double sum = 0.0;
    for (std::size_t m = 0; m < members; ++m)
        sum += logisticNetwork({inputs, hidden, inputMean[m], inputSpread[m], hiddenWeights[m], hiddenBias[m],
                                outputWeights[m], outputBias[m]},
                               features);
    return sum / static_cast<double>(members);
}

// A first layer over standardised inputs folded into one over the inputs
// as they are, so that rows go in without the standardisation: its weights
// (input-major, inputs x hidden) divided by each input's spread, written at
// outWeights[row * stride + offset + h], where row is rows[i] (which of a
// wider layer's inputs input i is) or i where rows is null; its bias less
// the means' share at outBias[offset + h].
void foldStandardisation(std::size_t inputs, std::size_t hidden, const float* mean, const float* spread,
                         const float* weights, const float* bias, const std::uint8_t* rows, std::size_t stride,
                         std::size_t offset, float* outWeights, float* outBias);
