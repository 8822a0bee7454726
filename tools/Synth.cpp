/*
 * Renders notes as sums of cosine partials into a floating-point mix, rounds the mix to 16-bit
 * samples and writes these as a WAVE file. The caller sizes the mix beforehand; adding notes sums
 * into it and clears nothing, so several calls can layer different timbres. The 16-bit range is
 * checked only at the rounding.
 */
#include "tools/Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace {

constexpr double pi = 3.14159265358979323846;

// The exponential decay is multiplied by a linear ramp at each end, so a note neither starts nor
// stops with a jump. With a release of 0.04 s, a note of 1.75 s is at half its decayed level at t
// = 1.73.
double envelope(const Timbre& timbre, double t, double length) {
    if (t < 0.0 || t >= length) return 0.0;
    double level = std::exp(-t / timbre.decaySeconds);
    if (t < timbre.attackSeconds) level *= t / timbre.attackSeconds;
    const double untilEnd = length - t;
    if (untilEnd < timbre.releaseSeconds) level *= untilEnd / timbre.releaseSeconds;
    return level;
}

void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

void addNotes(std::vector<double>& mix, const std::vector<SynthNote>& notes, const Timbre& timbre,
              std::uint32_t sampleRate) {
    const std::size_t count = mix.size();
    for (const SynthNote& note : notes) {
        const auto first = static_cast<std::size_t>(std::llround(note.start * sampleRate));
        // A note running past the end of the mix is cut there; one starting past it adds nothing.
        const auto last = std::min(count, first + static_cast<std::size_t>(std::llround(note.length * sampleRate)));
        for (std::size_t n = first; n < last; ++n) {
            // The envelope counts from the note's start, but the cosine below counts from the
            // start of the mix.
            const double level = note.amplitude * envelope(timbre, static_cast<double>(n - first) / sampleRate, note.length);
            double value = 0.0;
            for (std::size_t h = 0; h < timbre.harmonics.size(); ++h)
                value += timbre.harmonics[h] *
                         std::cos(2.0 * pi * note.frequency * static_cast<double>(h + 1) * static_cast<double>(n) / sampleRate);
            mix[n] += level * value;
        }
    }
}

std::vector<std::int16_t> toSamples(const std::vector<double>& mix) {
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t n = 0; n < mix.size(); ++n) {
        const double rounded = std::round(mix[n]);
        // Tested after rounding and before the cast: 32767.4 passes as 32767, 32767.5 becomes
        // 32768 and throws.
        if (rounded > 32767.0 || rounded < -32768.0) throw std::runtime_error("demo recording would clip");
        samples[n] = static_cast<std::int16_t>(rounded);
    }
    return samples;
}

bool writeMonoWave(const std::string& path, const std::vector<std::int16_t>& samples, std::uint32_t sampleRate) {
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of data
    // header, then the samples.
    putLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittleEndian(out, 16, 4);         // format chunk size
    putLittleEndian(out, 1, 2);          // PCM
    putLittleEndian(out, 1, 2);          // mono
    putLittleEndian(out, sampleRate, 4);
    putLittleEndian(out, sampleRate * 2, 4);
    putLittleEndian(out, 2, 2);          // block align
    putLittleEndian(out, 16, 2);         // bits per sample
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (std::int16_t sample : samples) putLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    // Closing flushes the buffered bytes, so a failure there still shows in the result, as does a
    // failed open.
    out.close();
    return !out.fail();
}
