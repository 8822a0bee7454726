#include <algorithm>
#include <cmath>

#include "analysis/AnalysisConstants.h"
#include "analysis/CorrelationKernel.h"
#include "analysis/PitchAnalyzer.h"
#include "analysis/WorkSplit.h"
#include "wave/WaveFile.h"

namespace {

// Kernels of this many bytes at most are held at once; a finer grid or a
// longer frame is correlated in runs of bins, each over the whole recording.
constexpr std::size_t kernelBudgetBytes = std::size_t{32} << 20;

// Number of frame starts d = 0, L, 2L, ... with d < bound, for a bound that
// may be negative (a recording shorter than the frame).
std::uint32_t framesBelow(std::int64_t bound, std::uint32_t frameLength) {
    if (bound <= 0) return 0;
    return static_cast<std::uint32_t>((bound + frameLength - 1) / frameLength);
}

// Correlates frames [0, frames) with the kernels of a run of bins, the frames
// split among the worker threads. Each frame's sum is the same whichever
// thread computes it.
void correlateRun(const WaveFile& wave, std::uint32_t frameLength, std::uint32_t frames,
                  const std::vector<const double*>& kernels, const std::vector<double*>& amplitudes) {
    forEachShare(frames, minimumFramesPerThread(frameLength, kernels.size()), [&](std::uint32_t first, std::uint32_t last) {
        analysis::correlateFrames(wave.samples.data(), frameLength, first, last, kernels.data(), amplitudes.data(),
                                  kernels.size());
    });
}

} // namespace

double PitchAnalyzer::resynthesisCosine(std::uint32_t bin, std::uint32_t position) const {
    if (!frameCosines[bin].empty()) return frameCosines[bin][position];
    const double rate = static_cast<double>(sampleRate);
    return std::cos(static_cast<double>(position) * analysis::twoPi * binFrequencies[bin] / rate);
}

std::vector<double> PitchAnalyzer::resynthesisCosines(std::uint32_t bin) const {
    if (!frameCosines[bin].empty()) return frameCosines[bin];
    std::vector<double> cosines(frameLength);
    for (std::uint32_t j = 0; j < frameLength; ++j) cosines[j] = resynthesisCosine(bin, j);
    return cosines;
}

double PitchAnalyzer::binSignals(std::uint32_t bin, std::uint64_t position) const {
    const std::uint32_t length = frameCosines[bin].empty() ? frameLength
                                                           : static_cast<std::uint32_t>(frameCosines[bin].size());
    return resynthesisCosine(bin, static_cast<std::uint32_t>(position % length)) *
           frameAmplitudes[bin][position / length];
}

double PitchAnalyzer::normalizedSignals(std::uint32_t bin, std::uint64_t position) const {
    return binSignals(bin, position) / globalPeak;
}

// The kernels of bins [firstBin, firstBin + bins), one after another, as
// makeKernel computes them, on all cores.
void PitchAnalyzer::makeKernels(std::size_t firstBin, std::size_t bins, double* target) const {
    const double rate = static_cast<double>(sampleRate);
    forEachShare(static_cast<std::uint32_t>(bins), std::max<std::uint32_t>(1, (1u << 16) / frameLength),
                 [&](std::uint32_t first, std::uint32_t last) {
                     for (std::uint32_t i = first; i < last; ++i) {
                         const double frequency = binFrequencies[firstBin + i];
                         double* values = target + std::size_t{i} * frameLength;
                         for (std::uint32_t j = 0; j < frameLength; ++j)
                             values[j] = std::cos(analysis::twoPi * frequency * static_cast<double>(j) / rate) * window[j];
                     }
                 });
}

// The resynthesised signal of a bin is its frame's correlation times a cosine
// that restarts at every frame, so nothing per sample is stored: the cosines
// are computed where they are read (or taken from frameCosines when set).
void PitchAnalyzer::analyze(const WaveFile& wave) {
    frameLength = static_cast<std::uint32_t>(std::floor(static_cast<double>(wave.sampleRate) * frameSeconds));
    sampleRate = wave.sampleRate;
    computeBinFrequencies();
    const std::uint32_t frameCount = wave.sampleCount / frameLength;
    const std::int64_t samplesBeyondFirstFrame = static_cast<std::int64_t>(wave.sampleCount) - frameLength;
    const std::uint32_t correlatedFrames = framesBelow(samplesBeyondFirstFrame, frameLength);

    const std::size_t binCount = static_cast<std::size_t>(lastBin) + 1;
    frameAmplitudes.assign(binCount, std::vector<double>(frameCount, 0.0));
    frameCosines.assign(binCount, {});
    // A recording shorter than one frame has nothing to correlate; the window
    // and kernels of such a frame would only cost memory.
    if (frameCount > 0 && correlatedFrames > 0) {
        makeWindow(frameLength);
        const std::size_t run = std::clamp<std::size_t>(kernelBudgetBytes / (sizeof(double) * frameLength), 1, binCount);
        std::vector<double> runKernels(run * frameLength);
        for (std::size_t firstBin = 0; firstBin < binCount; firstBin += run) {
            const std::size_t bins = std::min(run, binCount - firstBin);
            std::vector<const double*> kernels(bins);
            std::vector<double*> amplitudes(bins);
            for (std::size_t i = 0; i < bins; ++i) {
                kernels[i] = runKernels.data() + i * frameLength;
                amplitudes[i] = frameAmplitudes[firstBin + i].data();
            }
            makeKernels(firstBin, bins, runKernels.data());
            correlateRun(wave, frameLength, correlatedFrames, kernels, amplitudes);
        }
    }
    extractTones(frameCount, frameLength, wave.sampleRate);
}
