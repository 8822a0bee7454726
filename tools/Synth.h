#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A tone of the demo recordings: fundamental in Hz, start and length in
// seconds, peak amplitude in 16-bit sample units.
struct SynthNote {
    double frequency;
    double start;
    double length;
    double amplitude;
};

// Sound of a note: relative amplitudes of the harmonics (the first is the
// fundamental), decay time constant and release, in seconds.
struct Timbre {
    std::vector<double> harmonics;
    double decaySeconds;
    double attackSeconds = 0.005;
    double releaseSeconds = 0.04;
};

// Adds the notes to mix (one value per sample). Every partial is a cosine of
// the absolute sample index, so a frequency that fits a whole number of half
// periods into an analysis frame meets every frame start at the same phase.
void addNotes(std::vector<double>& mix, const std::vector<SynthNote>& notes, const Timbre& timbre,
              std::uint32_t sampleRate);

// The mix as 16-bit samples; throws when a value would clip.
std::vector<std::int16_t> toSamples(const std::vector<double>& mix);

// Writes a 16-bit mono PCM WAVE file; false when it cannot be written.
bool writeMonoWave(const std::string& path, const std::vector<std::int16_t>& samples, std::uint32_t sampleRate);
