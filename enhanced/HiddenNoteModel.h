#pragma once

#include <cstddef>

// The hidden note verdict's weights, written by train/partial_notes.py
// --kind hidden (commit 5ad630f, seed 2, 500 epochs, 4 hidden units)
// from the renders of 78 pieces with hidden notes; do not edit. Inputs are standardised by
// inputMean and inputSpread, then hidden = tanh(inputs x hiddenWeights +
// hiddenBias) (hiddenWeights input-major), and the verdict is
// logistic(hidden . outputWeights + outputBias).
// training: 1964 hidden notes, 0.44 notes; kept 0.40, of them notes 0.81; notes kept 0.75
// validation: 744 hidden notes, 0.50 notes; kept 0.45, of them notes 0.75; notes kept 0.68
namespace hidden_note_model {
inline constexpr std::size_t inputs = 15;
inline constexpr std::size_t hidden = 4;
inline constexpr float inputMean[inputs] = {0.318964541f, 0.644470036f, 0.472022951f, 0.310773939f, 0.0802728087f, 0.946216464f, 0.72759676f, 3.26171088f, 2.36048889f, -0.191209614f, -0.143268794f, -0.510879576f, -0.496708661f, 0.243365675f, 0.0985745639f};
inline constexpr float inputSpread[inputs] = {0.162421703f, 0.193131343f, 0.166193798f, 0.331069767f, 0.135770455f, 0.154486313f, 0.445197284f, 1.64420342f, 1.16918564f, 0.0548907593f, 0.193397686f, 0.25352332f, 0.342841208f, 0.195061639f, 0.0734505057f};
inline constexpr float hiddenWeights[inputs * hidden] = {-0.408860356f, 0.233695537f, 0.234252989f, -1.41714001f, -0.354554385f, 0.190253481f, 0.316294551f, -0.704697907f, 1.32275069f, -0.32866019f, -0.345551789f, 0.495901316f, -0.117070876f, -1.28608441f, -0.273886681f, 0.192195371f, 0.0674057081f, 0.3841438f, 0.0946503729f, 0.00089268008f, -0.617182195f, -0.446263045f, -0.26294741f, -0.496231705f, 0.465221375f, -1.08130312f, 2.36794734f, -0.405837178f, -0.11589954f, -1.38691235f, 1.38997269f, -1.32310152f, -0.0899091065f, 0.533801019f, -0.0637189373f, 0.113933839f, -0.42944923f, 0.802374065f, -0.381179005f, -0.759498715f, -0.341523021f, -1.02842188f, 0.908378243f, 0.553328335f, 0.842011929f, -0.192688316f, 0.522234976f, 1.12685204f, -0.257221401f, 0.793053269f, -0.265015751f, -1.30463922f, 0.0861783847f, -0.840770245f, 0.462356031f, -0.893875599f, 0.87367779f, 1.47284067f, 0.210157573f, -0.302834243f};
inline constexpr float hiddenBias[hidden] = {-0.806022346f, 0.173980117f, -0.949357033f, -1.29860699f};
inline constexpr float outputWeights[hidden] = {1.8775084f, -1.51207078f, -1.8657136f, -1.77069628f};
inline constexpr float outputBias = -0.307812056f;
} // namespace hidden_note_model
