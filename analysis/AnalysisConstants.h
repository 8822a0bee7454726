#pragma once

#include <cstdint>

namespace analysis {

// 2π as the analysis has always used it, for the kernels and the
// resynthesis alike: ten decimals, not full double precision.
constexpr double twoPi = 6.2831853072;

// A normalised magnitude above this opens or sustains a tone.
constexpr double toneThreshold = 0.2;

// A tone's look-ahead window spans this many periods of its frequency, so
// that the zero crossings of the resynthesised cosine do not cut the tone.
constexpr double toneHoldPeriods = 1.5;

// A sample is loud when its magnitude exceeds this (16-bit sample units).
constexpr float onsetThreshold = 5500.0f;

// An onset holds for a tenth of a second: sampleRate / this many samples.
constexpr std::uint32_t holdDivisor = 10;

// Tone events an analysis may keep (about 100 bytes each on the way to the
// score); an hour of loud noise at 96 tones per octave gives 1.4 million.
constexpr std::uint64_t maxToneEvents = 10'000'000;

} // namespace analysis
