#pragma once

#include <cstddef>

// The hidden note verdict's weights, written by train/partial_notes.py
// --kind hidden (commit 44ee41f, seed 2, 500 epochs, 4 hidden units)
// from the renders of 82 pieces with hidden notes; do not edit. Inputs are standardised by
// inputMean and inputSpread, then hidden = tanh(inputs x hiddenWeights +
// hiddenBias) (hiddenWeights input-major), and the verdict is
// logistic(hidden . outputWeights + outputBias).
// training: 2070 hidden notes, 0.40 notes; kept 0.37, of them notes 0.81; notes kept 0.74
// validation: 832 hidden notes, 0.41 notes; kept 0.39, of them notes 0.66; notes kept 0.64
namespace hidden_note_model {
inline constexpr std::size_t inputs = 15;
inline constexpr std::size_t hidden = 4;
inline constexpr float inputMean[inputs] = {0.340037733f, 0.657316864f, 0.467053294f, 0.275922716f, 0.0832455754f, 0.939791739f, 0.749758482f, 3.06473422f, 2.22367144f, -0.196247399f, -0.147887409f, -0.518966019f, -0.519705355f, 0.224832281f, 0.0923924819f};
inline constexpr float inputSpread[inputs] = {0.16971691f, 0.199521452f, 0.167601451f, 0.296091467f, 0.137949184f, 0.167454183f, 0.433153063f, 1.51024389f, 1.15374732f, 0.0547062941f, 0.198163733f, 0.256984681f, 0.349366993f, 0.189602658f, 0.0725638643f};
inline constexpr float hiddenWeights[inputs * hidden] = {0.101359256f, 0.739951789f, 0.134635106f, -2.02659249f, 0.116803758f, 0.284206122f, 0.486296117f, -0.922114074f, 0.386062503f, -1.07978737f, -0.944414556f, 0.851394653f, -0.0573524982f, -1.3329581f, -0.0213522483f, -0.0320744738f, -0.220572442f, 1.39946008f, -0.0872361064f, -0.184300169f, 0.587911785f, 0.560053349f, 0.0213887263f, 0.435513437f, 1.35056138f, -2.06622314f, 3.05989075f, 0.267700255f, -0.0538252331f, -2.77613854f, 0.968938708f, -0.6998564f, -0.120053455f, -0.0949954763f, 0.07349471f, 0.485301495f, -1.92626095f, 0.33985272f, -0.489698201f, -1.60301208f, 0.805432737f, 0.468402237f, 1.15889382f, -0.0288051348f, -0.785455585f, -0.354824573f, -0.339090466f, 1.16752386f, -0.0709333643f, -0.236942947f, 0.276674539f, -1.35098827f, -1.39660394f, -0.613207519f, -0.0761344731f, -1.06501353f, 1.60123384f, 0.641635597f, 0.0704751834f, -0.149739891f};
inline constexpr float hiddenBias[hidden] = {-0.842319906f, 0.420122087f, -1.0881474f, -1.2622056f};
inline constexpr float outputWeights[hidden] = {1.62700713f, -1.3212527f, -1.88910377f, -1.55769265f};
inline constexpr float outputBias = -0.380664797f;
} // namespace hidden_note_model
