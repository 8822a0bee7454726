#pragma once

#include <cstddef>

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
inline constexpr std::size_t smallNetworkMaxInputs = 32;

// Inputs standardised by the mean and spread, hidden = tanh(inputs x
// hiddenWeights + hiddenBias), and the output hidden . outputWeights +
// outputBias (a verdict's log-odds, or an estimate).
double networkOutput(const SmallNetwork& network, const float* features);

// The probability logistic(networkOutput).
double logisticNetwork(const SmallNetwork& network, const float* features);
