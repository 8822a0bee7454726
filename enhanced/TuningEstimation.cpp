#include "enhanced/TuningEstimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/SmallMath.h"
#include "enhanced/Spectrum.h"

namespace {

constexpr int centsPerKey = 100;

struct Peak {
    float magnitude;
    double hz;
    std::size_t bin;
};

// Where a peak at bin lies between its neighbours, in bins (a parabola
// through the logarithms of the three magnitudes: nearly exact for a
// window's main lobe).
double logPeakOffset(float before, float at, float after) {
    const auto logOf = [](float magnitude) { return std::log(static_cast<double>(std::max(magnitude, 1e-30f))); };
    return peakOffset(logOf(before), logOf(at), logOf(after));
}

// Whether magnitudes[bin] is the largest within reach bins either side (the
// first of equal ones).
bool isIsolatedPeak(const std::vector<float>& magnitudes, std::size_t bin, std::size_t reach) {
    const float at = magnitudes[bin];
    const std::size_t from = bin > reach ? bin - reach : 0;
    const std::size_t to = std::min(magnitudes.size() - 1, bin + reach);
    for (std::size_t other = from; other <= to; ++other)
        if (other < bin ? magnitudes[other] >= at : magnitudes[other] > at) return false;
    return true;
}

// The frame's strongest peaks that stand above its noise.
void strongestPeaks(const std::vector<float>& magnitudes, double binHz, const TuningSettings& settings,
                    std::vector<float>& scratch, std::vector<Peak>& peaks) {
    peaks.clear();
    const auto first = static_cast<std::size_t>(std::max(1.0, std::ceil(settings.lowestHz / binHz)));
    const auto last = std::min(magnitudes.size() - 1, static_cast<std::size_t>(settings.highestHz / binHz));
    if (first >= last) return;
    scratch.assign(magnitudes.begin() + static_cast<std::ptrdiff_t>(first),
                   magnitudes.begin() + static_cast<std::ptrdiff_t>(last));
    const float floor = medianOf(scratch, 0.0f) * settings.leastPeakRatio;
    const auto reach = static_cast<std::size_t>(std::max(1.0, std::round(settings.isolationHz / binHz)));
    for (std::size_t bin = first; bin < last; ++bin) {
        const float at = magnitudes[bin];
        if (at <= floor || !isIsolatedPeak(magnitudes, bin, reach)) continue;
        peaks.push_back({at, (static_cast<double>(bin) + logPeakOffset(magnitudes[bin - 1], at, magnitudes[bin + 1])) * binHz, bin});
    }
    std::size_t kept = std::min(peaks.size(), settings.peaksPerFrame);
    std::partial_sort(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(kept), peaks.end(),
                      [](const Peak& a, const Peak& b) { return a.magnitude > b.magnitude; });
    while (kept > 0 && peaks[kept - 1].magnitude < settings.leastStrongestShare * peaks[0].magnitude) --kept;
    peaks.resize(kept);
}

// A peak's distance from the nearest key, as a cent bin from 0 (50 cents
// flat) to 99.
int centBin(double hz) {
    const double cents = 1200.0 * std::log2(hz / 440.0);
    const double off = cents - centsPerKey * std::round(cents / centsPerKey);
    return std::clamp(static_cast<int>(std::floor(off + centsPerKey / 2)), 0, centsPerKey - 1);
}

// The share of the peaks counted within near cents of lying cents from a
// key.
double shareNear(const std::array<double, centsPerKey>& counts, double cents, double near) {
    double inside = 0.0;
    double total = 0.0;
    for (int bin = 0; bin < centsPerKey; ++bin) {
        const double apart = std::fmod(std::abs(bin + 0.5 - centsPerKey / 2 - cents), centsPerKey);
        if (std::min(apart, centsPerKey - apart) <= near) inside += counts[static_cast<std::size_t>(bin)];
        total += counts[static_cast<std::size_t>(bin)];
    }
    return total > 0.0 ? inside / total : 0.0;
}

} // namespace

namespace {

// Peaks counted in bins of a cent's distance from the nearest key.
struct CentCounts {
    std::array<double, centsPerKey> counts{};
    std::size_t peaks = 0;

    void add(double hz) {
        counts[static_cast<std::size_t>(centBin(hz))] += 1.0;
        ++peaks;
    }
};

// Where the peaks lie steady: at each bin, in how many frames a peak lies
// there or in the bins either side of it (a steady tone's peak wanders by a
// bin as the frames cut its waves), and the largest peak at the bin itself
// (a louder partial of the music may lie a bin away).
struct SteadyPeaks {
    std::vector<std::uint32_t> frames;
    std::vector<float> largest;
};

SteadyPeaks steadyPeaks(const std::vector<std::vector<Peak>>& framePeaks) {
    std::size_t bins = 0;
    for (const std::vector<Peak>& peaks : framePeaks)
        for (const Peak& peak : peaks) bins = std::max(bins, peak.bin + 2);
    std::vector<std::uint32_t> peaksAt(bins, 0);
    std::vector<float> largestAt(bins, 0.0f);
    for (const std::vector<Peak>& peaks : framePeaks)
        for (const Peak& peak : peaks) {
            ++peaksAt[peak.bin];
            largestAt[peak.bin] = std::max(largestAt[peak.bin], peak.magnitude);
        }
    SteadyPeaks steady{std::vector<std::uint32_t>(bins, 0), std::move(largestAt)};
    for (std::size_t bin = 0; bin < bins; ++bin)
        for (std::size_t near = bin > 0 ? bin - 1 : 0; near <= bin + 1 && near < bins; ++near) steady.frames[bin] += peaksAt[near];
    return steady;
}

// The most common distance of the counted peaks from their keys, cents.
double mostCommonCents(const std::array<double, centsPerKey>& counts, const TuningSettings& settings) {
    // The distances wrap round: 50 cents flat is 50 cents sharp.
    const auto around = [&](int bin) { return counts[static_cast<std::size_t>((bin % centsPerKey + centsPerKey) % centsPerKey)]; };
    int best = 0;
    double bestSum = -1.0;
    for (int bin = 0; bin < centsPerKey; ++bin) {
        double sum = 0.0;
        for (int d = -settings.smoothingCents; d <= settings.smoothingCents; ++d) sum += around(bin + d);
        if (sum > bestSum) {
            bestSum = sum;
            best = bin;
        }
    }
    // The vibrato of a string or a voice lingers at its turning points,
    // where the most common distance then lies: the mean of the distances
    // near it, taken again about itself, finds the middle.
    double centre = best + 0.5;
    for (int round = 0; round < settings.centringRounds; ++round) {
        double weighted = 0.0;
        double total = 0.0;
        const int from = static_cast<int>(std::floor(centre)) - settings.centringCents;
        for (int bin = from; bin <= from + 2 * settings.centringCents; ++bin) {
            weighted += (bin + 0.5 - centre) * around(bin);
            total += around(bin);
        }
        if (total > 0.0) centre += weighted / total;
    }
    // Bin b holds the distances from b - 50 to b - 49 cents.
    double cents = std::fmod(centre - centsPerKey / 2 + 5.0 * centsPerKey, centsPerKey);
    if (cents >= centsPerKey / 2) cents -= centsPerKey;
    return cents;
}

} // namespace

double estimateTuningCents(const CompactSignal& signal, const TuningSettings& settings) {
    if (signal.sampleRate == 0 || signal.size() == 0 || settings.mostFrames == 0) return 0.0;
    const std::uint32_t hop = enhanced::hopSamples(signal.sampleRate);
    Spectrum spectrum(signal.sampleRate, spectrumWindowLength(signal.sampleRate), hop);
    const auto frames = static_cast<std::uint32_t>(signal.size() / hop + 1);
    const std::uint32_t read = std::min(frames, settings.mostFrames);
    std::vector<std::vector<Peak>> framePeaks(read);
    std::vector<float> scratch;
    for (std::uint32_t i = 0; i < read; ++i) {
        const auto frame = static_cast<std::uint32_t>((static_cast<std::uint64_t>(i) * frames) / read);
        strongestPeaks(spectrum.frame(signal, frame), spectrum.binHz(), settings, scratch, framePeaks[i]);
    }
    const SteadyPeaks steady = steadyPeaks(framePeaks);
    float strongest = 0.0f;
    for (const float largest : steady.largest) strongest = std::max(strongest, largest);
    const auto isHum = [&](const Peak& peak) {
        return steady.frames[peak.bin] >= settings.steadyShare * read &&
               steady.largest[peak.bin] < settings.steadyStrongestShare * strongest;
    };
    // Each peak counts once: a loud chord is not worth more than a quiet one.
    CentCounts music;
    CentCounts all;
    for (const std::vector<Peak>& peaks : framePeaks)
        for (const Peak& peak : peaks) {
            all.add(peak.hz);
            if (!isHum(peak)) music.add(peak.hz);
        }
    const CentCounts& counted = music.peaks >= settings.leastPeaks ? music : all;
    if (counted.peaks < settings.leastPeaks) return 0.0;
    const double cents = mostCommonCents(counted.counts, settings);
    // A shift is worth making only where it brings clearly more of the
    // peaks near a key: a patch of detuned layers (an ensemble's strings)
    // has two sides, neither of them its pitch.
    const double gain = shareNear(counted.counts, cents, settings.nearCents) - shareNear(counted.counts, 0.0, settings.nearCents);
    return std::abs(cents) < settings.leastCents || gain < settings.leastGain ? 0.0 : cents;
}
