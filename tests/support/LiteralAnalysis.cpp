/*
 * Finds tones and onsets in a recording with plain nested loops, and builds random recordings to
 * run them on. For tones, each frequency bin correlates each frame with a cosine, rebuilds the
 * frame as that cosine times the resulting sum, divides by one peak shared by all bins, and scans
 * the result for stretches above a threshold. Onsets come straight from the raw samples and use
 * none of this. Positions that no frame fills stay NaN, so a scan that strays onto one throws
 * instead of going on. The functions share no state.
 */
#include "support/LiteralAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "wave/WaveFile.h"

namespace literal {

namespace {

// NaN > 0.2 is false, so without the throw an unset position would pass for silence. Holds a
// reference: the vector must outlive the scan.
struct LiteralScan {
    const std::vector<double>& normalized;
    std::uint64_t scanLength;
    double x(std::uint64_t p) const {
        if (std::isnan(normalized[p])) throw std::logic_error("read an unset position");
        return std::fabs(normalized[p]);
    }
};

} // namespace

Tones literalTones(const WaveFile& wave, const Settings& settings) {
    const double rate = static_cast<double>(wave.sampleRate);
    const double logRatio = std::log(settings.maxFrequency / settings.minFrequency);
    const double stepRatio = std::pow(2.0, 1.0 / static_cast<double>(settings.tonesPerOctave));
    // Index of the highest bin, hence the + 1 in the sizes: 110 to 450 Hz at 12 tones per octave
    // gives floor(24.39) = 24, so 25 bins.
    const auto lastBin = static_cast<std::uint32_t>(std::floor(logRatio / std::log(stepRatio)));
    std::vector<double> frequencies(lastBin + 1);
    for (std::uint32_t i = 0; i <= lastBin; ++i)
        frequencies[i] = std::pow(stepRatio, static_cast<double>(i)) * settings.minFrequency;

    const auto length = static_cast<std::uint32_t>(std::floor(rate * settings.frameSeconds));
    const std::uint32_t frames = wave.sampleCount / length;
    const auto count = static_cast<std::int64_t>(wave.sampleCount);
    const double unset = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<double>> signals(lastBin + 1, std::vector<double>(std::size_t{frames} * length, unset));
    for (std::uint32_t b = 0; b <= lastBin; ++b) {
        std::vector<double> kernel(length);
        for (std::uint32_t i = 0; i < length; ++i)
            kernel[i] = std::cos(6.2831853072 * frequencies[b] * static_cast<double>(i) / rate) * 1.0;
        std::vector<double> amplitudes(frames, unset);
        // The strict bound drops the last frame when the samples divide evenly: with 3000 samples
        // and length 1000, d takes 0 and 1000 but not 2000. The signed count lets the bound go
        // negative for short recordings.
        for (std::int64_t d = 0; d < count - length; d += length) {
            double sum = 0.0;
            for (std::uint32_t j = 0; j < length; ++j) sum = static_cast<double>(wave.samples[d + j]) * kernel[j] + sum;
            amplitudes[d / length] = sum;
        }
        for (std::int64_t d = 0; d < count - length - 1; d += length) {
            const double a = amplitudes[d / length];
            for (std::uint32_t j = 0; j < length; ++j)
                signals[b][d + j] = std::cos(static_cast<double>(j) * 6.2831853072 * frequencies[b] / rate) * a;
        }
    }

    // Leaves out the last whole frame, which the loops above may not have filled. The zero case
    // keeps the unsigned frames - 1 from wrapping.
    const std::uint64_t scanLength = frames == 0 ? 0 : std::uint64_t{frames - 1} * length;
    double peak = 0.0;
    for (const auto& signal : signals)
        for (std::uint64_t p = 0; p < scanLength; ++p)
            if (std::fabs(signal[p]) > peak) peak = std::fabs(signal[p]);
    std::vector<std::vector<double>> normalized(lastBin + 1, std::vector<double>(signals[0].size(), unset));
    for (std::uint32_t b = 0; b <= lastBin; ++b)
        for (std::uint64_t p = 0; p < scanLength; ++p) normalized[b][p] = signals[b][p] / peak;

    Tones tones;
    for (std::uint32_t b = 0; b <= lastBin; ++b) {
        const LiteralScan scan{normalized[b], scanLength};
        // One and a half periods of the bin, so the cosine's own zero crossings don't end a tone:
        // 150 samples for 440 Hz at 44100.
        const auto hold = static_cast<std::uint64_t>(std::floor(rate * 1.5 / frequencies[b]));
        bool open = false;
        double start = 0, tonePeak = 0;
        std::uint64_t p = 0;
        while (p + hold < scanLength) {
            if (!open && scan.x(p) > 0.2) {
                open = true;
                start = static_cast<double>(p);
                tonePeak = scan.x(p);
            }
            if (open) {
                bool active = false;
                for (std::uint64_t q = p; q < p + hold; ++q) {
                    if (scan.x(q) > 0.2) {
                        active = true;
                        if (scan.x(q) > tonePeak) tonePeak = scan.x(q);
                    }
                }
                if (active) {
                    // Steps over the window and one sample more; position p + hold is never read
                    // here, so it can't raise the peak.
                    p += hold + 1;
                } else {
                    // A tone is stored only once a whole window is quiet, and ends at that
                    // window's end. One still open when the scan runs out is not stored.
                    for (auto [row, value] : {std::pair{0, frequencies[b]}, {1, start}, {2, static_cast<double>(p + hold)}, {3, tonePeak}})
                        tones[row].push_back(value);
                    open = false;
                    ++p;
                }
            } else {
                ++p;
            }
        }
    }
    const std::size_t n = tones[0].size();
    // Bubble sort by start. The strict comparison keeps tones with equal starts in bin order.
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = 0; j + 1 < n - i; ++j)
            if (tones[1][j] > tones[1][j + 1])
                for (auto& row : tones) std::swap(row[j], row[j + 1]);
    return tones;
}

std::vector<std::uint32_t> literalOnsets(const WaveFile& wave) {
    std::vector<double> mask(wave.sampleCount);
    for (std::uint32_t i = 0; i < wave.sampleCount; ++i)
        mask[i] = std::abs(static_cast<int>(wave.samples[i])) > 5500.0f ? 1.0 : 0.0;
    const std::int64_t hold = wave.sampleRate / 10;
    // Signed, so a recording shorter than the hold gives a negative limit and no onsets.
    const std::int64_t limit = static_cast<std::int64_t>(wave.sampleCount) - hold;
    std::vector<std::uint32_t> onsets;
    bool holding = false;
    for (std::int64_t j = 0; j < limit; ++j) {
        if (!holding && mask[j] == 1.0) {
            onsets.push_back(static_cast<std::uint32_t>(j));
            holding = true;
        }
        if (holding) {
            bool loud = false;
            for (std::int64_t q = j; q < j + hold; ++q) loud = loud || mask[q] == 1.0;
            // With the loop's own ++j this advances hold + 1: at 44100 an onset at 1000 is checked
            // next from 5411.
            if (loud) j += hold; else holding = false;
        }
    }
    return onsets;
}

// The order of the draws is part of what a seed means: moving one changes the recording. Needs a
// count of at least 1 and a wave without samples, since they are appended.
void makeNoisyRecording(WaveFile& wave, unsigned seed, std::uint32_t sampleRate, std::uint32_t count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-400, 400);
    std::vector<double> mix(count);
    for (double& value : mix) value = noise(random);
    std::uniform_int_distribution<std::uint32_t> where(0, count - 1);
    std::uniform_real_distribution<double> frequency(150, 500), amplitude(3000, 12000), seconds(0.05, 0.6);
    for (int burst = 0; burst < 8; ++burst) {
        const std::uint32_t first = where(random);
        const double f = frequency(random), a = amplitude(random), phase = seconds(random) * 10;
        const auto length = static_cast<std::uint32_t>(seconds(random) * sampleRate);
        for (std::uint32_t n = first; n < count && n < first + length; ++n)
            mix[n] += a * std::cos(2 * 3.141592653589793 * f * n / sampleRate + phase);
    }
    wave.sampleRate = sampleRate;
    // Overlapping bursts add up and can pass the 16-bit range, so the sum is clamped before the
    // cast.
    for (double value : mix) wave.samples.push_back(static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0)));
    wave.sampleCount = count;
}

} // namespace literal
