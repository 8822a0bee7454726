#pragma once

#include <cstddef>

// The hidden note verdict's weights, written by train/partial_notes.py
// --kind hidden (commit 01eec7a, seed 2, 500 epochs, 4 hidden units)
// from the renders of 78 pieces with hidden notes; do not edit. Inputs are standardised by
// inputMean and inputSpread, then hidden = tanh(inputs x hiddenWeights +
// hiddenBias) (hiddenWeights input-major), and the verdict is
// logistic(hidden . outputWeights + outputBias).
// training: 1959 hidden notes, 0.44 notes; kept 0.43, of them notes 0.79; notes kept 0.78
// validation: 742 hidden notes, 0.47 notes; kept 0.49, of them notes 0.67; notes kept 0.70
namespace hidden_note_model {
inline constexpr std::size_t inputs = 15;
inline constexpr std::size_t hidden = 4;
inline constexpr float inputMean[inputs] = {0.334111542f, 0.647345066f, 0.470711976f, 0.301817268f, 0.0817860961f, 0.94960171f, 0.723838687f, 3.24859619f, 2.37825418f, -0.189635381f, -0.137660682f, -0.509564102f, -0.491944999f, 0.248327687f, 0.100741655f};
inline constexpr float inputSpread[inputs] = {0.167867914f, 0.193203181f, 0.163774177f, 0.329953998f, 0.138387546f, 0.14900738f, 0.447098583f, 1.61158705f, 1.15530121f, 0.054813616f, 0.191310748f, 0.253173977f, 0.338779092f, 0.194401845f, 0.072597824f};
inline constexpr float hiddenWeights[inputs * hidden] = {-0.262525916f, 0.296770036f, 0.0303910356f, -0.921376586f, -0.469976544f, 0.194085136f, -0.263323754f, -0.545758545f, 0.674816728f, -1.19326091f, -0.436704636f, 0.577166498f, 0.0202301983f, -0.969027996f, -0.284234434f, 0.153804153f, 0.0437959768f, 0.290251136f, 0.116229974f, 0.094051756f, -0.630234897f, -0.487300158f, 0.0284328815f, -0.440668911f, 0.581093848f, -0.844624817f, 3.93881536f, -0.687761545f, -1.15547335f, -0.664509535f, 1.76563716f, -1.52007139f, 0.0841143355f, 0.547348797f, 0.149268866f, 0.12383946f, 0.389186949f, 0.804820418f, -0.902873993f, 0.248357952f, -0.518828034f, -0.6041466f, 1.54348779f, 0.457581222f, 1.27400994f, -0.239128888f, 1.04841602f, 0.864262521f, 0.222668812f, 0.0877243802f, 0.764715254f, -0.834930241f, -1.48996913f, 0.187586457f, 0.0189049598f, -1.94570339f, 0.882662773f, 0.37230587f, 0.735523641f, -0.267399758f};
inline constexpr float hiddenBias[hidden] = {-2.14600539f, 0.565748155f, -0.244951457f, -1.25436211f};
inline constexpr float outputWeights[hidden] = {1.79534507f, -1.4326725f, -1.52400208f, -1.92821801f};
inline constexpr float outputBias = 0.796090217f;
} // namespace hidden_note_model
