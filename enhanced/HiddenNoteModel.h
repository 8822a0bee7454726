#pragma once

#include <cstddef>

// The hidden note verdict's weights, written by train/partial_notes.py
// --kind hidden (commit 81039f0, seed 2, 500 epochs, 4 hidden units)
// from the renders of 78 pieces with hidden notes; do not edit. Inputs are standardised by
// inputMean and inputSpread, then hidden = tanh(inputs x hiddenWeights +
// hiddenBias) (hiddenWeights input-major), and the verdict is
// logistic(hidden . outputWeights + outputBias).
// training: 1899 hidden notes, 0.44 notes; kept 0.39, of them notes 0.83; notes kept 0.73
// validation: 667 hidden notes, 0.51 notes; kept 0.46, of them notes 0.82; notes kept 0.74
namespace hidden_note_model {
inline constexpr std::size_t inputs = 15;
inline constexpr std::size_t hidden = 4;
inline constexpr float inputMean[inputs] = {0.345291078f, 0.658242822f, 0.482244968f, 0.322159022f, 0.079877764f, 0.946324825f, 0.758293867f, 3.18957353f, 2.43654561f, -0.188934565f, -0.143566713f, -0.514294147f, -0.499223471f, 0.241883755f, 0.101545222f};
inline constexpr float inputSpread[inputs] = {0.175665915f, 0.193911612f, 0.17089875f, 0.343246639f, 0.139611974f, 0.15639393f, 0.42811814f, 1.55972207f, 1.19440246f, 0.0553437695f, 0.192966029f, 0.251982152f, 0.342832446f, 0.195136458f, 0.0749420598f};
inline constexpr float hiddenWeights[inputs * hidden] = {-0.623989761f, -0.137250826f, 0.242656589f, -2.14943933f, 0.0758280233f, -0.446577042f, -0.274938524f, 0.673024297f, 0.928736389f, -0.22964929f, -0.0612351485f, -0.762765288f, 0.317411005f, -1.43540859f, 0.534835517f, 0.905290842f, -0.691208601f, 0.261923939f, -0.125140339f, 0.529536545f, -0.13876766f, -0.472964823f, 0.16069977f, -0.175842062f, 1.73248649f, -1.477561f, 2.29822421f, -0.416390091f, 0.0963796377f, -3.16370368f, 1.55198526f, -0.899869859f, 0.0709731132f, 0.512356341f, 0.00767356902f, 0.498344213f, 0.478519917f, -0.283614248f, 0.548324287f, -0.728224695f, -0.440884322f, 0.328981161f, 0.214866266f, 1.06661308f, -0.315754116f, -0.447072238f, -0.27790758f, 1.49554753f, -0.0852321982f, -0.138115227f, 0.337967187f, -2.07065558f, 0.181888759f, 0.0366673321f, 0.0292871129f, -1.3128767f, 0.410492033f, 0.28997618f, 0.212238327f, -0.470973879f};
inline constexpr float hiddenBias[hidden] = {-1.76365197f, 0.388588637f, -0.957109094f, -1.85111046f};
inline constexpr float outputWeights[hidden] = {1.9196806f, -1.8048588f, -2.36122966f, -1.21383309f};
inline constexpr float outputBias = -0.0579376979f;
} // namespace hidden_note_model
