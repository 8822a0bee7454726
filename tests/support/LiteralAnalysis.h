#pragma once

// A literal implementation of the exact analysis that keeps every per-sample
// array: the resynthesised and the normalised signal of every bin and a
// double onset mask. Slow and large on purpose; the tests and the figures
// compare the lean analysis with it.
#include <array>
#include <cstdint>
#include <vector>

struct WaveFile;

namespace literal {

struct Settings {
    double minFrequency;
    double maxFrequency;
    std::int32_t tonesPerOctave;
    double frameSeconds;
};

using Tones = std::array<std::vector<double>, 4>;

// The tone events (frequency, start, end, peak rows) sorted by start.
Tones literalTones(const WaveFile& wave, const Settings& settings);

std::vector<std::uint32_t> literalOnsets(const WaveFile& wave);

// Quiet noise with loud bursts of tones on and between the grid frequencies.
void makeNoisyRecording(WaveFile& wave, unsigned seed, std::uint32_t sampleRate, std::uint32_t count);

} // namespace literal
