#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// What every stage of the enhanced analysis shares: the analysed rate, the
// analysis step, the spectrum's window and the partials it reads. Each
// stage's own settings sit in a struct beside it. All were chosen on
// rendered pieces of piano, flute, guitar, organ and strings and on quiet
// copies of them.
namespace enhanced {

// The recording is analysed at a rate of at least this (partials above
// 6 kHz are not used), which makes the transforms a few times smaller.
constexpr double analysisRate = 14000.0;

// Analysis steps of 20 ms: onsets must land within 50 ms, and a step of
// 20 ms places one within 10 ms of where it lies. Each stage turns its
// seconds into these steps where it reads its settings.
constexpr double hopSeconds = 0.02;

// The samples of an analysis step at a sample rate.
inline std::uint32_t hopSamples(double sampleRate) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(hopSeconds * sampleRate)));
}

// Spectrum window: long enough to part the semitones of the bass.
constexpr double windowSeconds = 0.2;
// The transform is this many times the window (zeros appended), so that a
// partial's peak is found to a fraction of a bin.
constexpr int paddingFactor = 2;

// Harmonics summed for a candidate at most, and the highest partial read.
constexpr int maxHarmonics = 20;
constexpr double highestPartialHz = 6000.0;
// Partials are used up to this share of the analysed rate, where the
// decimation filter cuts off.
constexpr double usableRateShare = 0.45;

// The highest partial used at a sample rate.
inline double highestPartial(double sampleRate) {
    return std::min(highestPartialHz, usableRateShare * sampleRate);
}

// The intervals (semitones) above a note where its strongest partials sit:
// the octave, the twelfth and the double octave.
constexpr int lowPartialIntervals[] = {12, 19, 24};

} // namespace enhanced
