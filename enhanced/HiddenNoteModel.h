#pragma once

#include <cstddef>

// The hidden note verdict's weights, written by train/partial_notes.py
// --kind hidden (commit 0db0f60, seed 1, 500 epochs, 4 hidden units)
// from the renders of 41 pieces with hidden notes; do not edit. Inputs are standardised by
// inputMean and inputSpread, then hidden = tanh(inputs x hiddenWeights +
// hiddenBias) (hiddenWeights input-major), and the verdict is
// logistic(hidden . outputWeights + outputBias).
// training: 1031 hidden notes, 0.39 notes; kept 0.35, of them notes 0.87; notes kept 0.78
// validation: 455 hidden notes, 0.47 notes; kept 0.47, of them notes 0.70; notes kept 0.72
namespace hidden_note_model {
inline constexpr std::size_t inputs = 15;
inline constexpr std::size_t hidden = 4;
inline constexpr float inputMean[inputs] = {0.336249053f, 0.649215221f, 0.460725665f, 0.285994172f, 0.086360991f, 0.941315889f, 0.767216265f, 3.02909803f, 2.16294861f, -0.197112277f, -0.152833223f, -0.514358342f, -0.52379483f, 0.219261393f, 0.0910816416f};
inline constexpr float inputSpread[inputs] = {0.169094011f, 0.198483512f, 0.165302739f, 0.31447956f, 0.140384629f, 0.165375158f, 0.422606558f, 1.49526572f, 1.17879212f, 0.0526201501f, 0.193255082f, 0.249595642f, 0.342586637f, 0.186487809f, 0.0670752153f};
inline constexpr float hiddenWeights[inputs * hidden] = {-0.306208044f, -2.14161992f, -0.335799754f, -1.32815087f, 0.501171529f, -0.412445068f, 0.1587556f, 0.3124533f, 2.13640022f, 1.27936816f, -0.371784449f, -0.170098647f, 0.0520570278f, 1.2748307f, -0.188854113f, -0.124286115f, -1.88006854f, -0.530397654f, -0.0922612846f, 0.108940348f, -0.967702448f, -0.435575068f, -0.229728743f, 0.0817672163f, -3.50198078f, 0.74312073f, -0.302185357f, 0.246641755f, -0.243784621f, 1.02372921f, 0.146698579f, -0.324934691f, -0.544203818f, 0.710193813f, -0.133457541f, 1.0511235f, 0.77186954f, 0.222652271f, 0.745129645f, -1.35226166f, -1.03201914f, -0.525144339f, 0.114165321f, 0.342843384f, -0.742958784f, -0.300949097f, 0.669041574f, -0.458171219f, -2.38358426f, -0.979605734f, -0.783212423f, -0.74123621f, 0.126902267f, 1.40246177f, 1.32458901f, -0.089216508f, -1.89367676f, 0.340607733f, -0.684349716f, -0.4264898f};
inline constexpr float hiddenBias[hidden] = {-0.178029478f, -0.540310323f, 0.539319277f, -0.412221998f};
inline constexpr float outputWeights[hidden] = {1.40817869f, 1.28773689f, -2.38794398f, -2.23280382f};
inline constexpr float outputBias = -0.0229918314f;
} // namespace hidden_note_model
