#include <cmath>

#include "analysis/AnalysisConstants.h"
#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

// Number of frame starts d = 0, L, 2L, ... with d < bound, for a bound that
// may be negative (a recording shorter than the frame).
std::uint32_t framesBelow(std::int64_t bound, std::uint32_t frameLength) {
    if (bound <= 0) return 0;
    return static_cast<std::uint32_t>((bound + frameLength - 1) / frameLength);
}

// Correlates frames [first, first + Lanes) with the kernel. Each frame keeps
// its own sum in ascending j, so the results are those of one frame at a
// time; the lanes only let the processor overlap independent additions.
template <std::size_t Lanes>
void correlateFrames(const std::int16_t* samples, const double* kernel, std::uint32_t frameLength,
                     std::uint32_t first, double* amplitudes) {
    double sums[Lanes] = {};
    const std::int16_t* frames[Lanes];
    for (std::size_t lane = 0; lane < Lanes; ++lane)
        frames[lane] = samples + static_cast<std::size_t>(first + lane) * frameLength;
    for (std::uint32_t j = 0; j < frameLength; ++j) {
        const double k = kernel[j];
        for (std::size_t lane = 0; lane < Lanes; ++lane)
            sums[lane] = static_cast<double>(frames[lane][j]) * k + sums[lane];
    }
    for (std::size_t lane = 0; lane < Lanes; ++lane) amplitudes[first + lane] = sums[lane];
}

void correlateBin(const WaveFile& wave, const std::vector<double>& kernel, std::uint32_t frameLength,
                  std::uint32_t correlatedFrames, std::vector<double>& amplitudes) {
    constexpr std::size_t lanes = 4;
    std::uint32_t frame = 0;
    for (; frame + lanes <= correlatedFrames; frame += lanes)
        correlateFrames<lanes>(wave.samples.data(), kernel.data(), frameLength, frame, amplitudes.data());
    for (; frame < correlatedFrames; ++frame)
        correlateFrames<1>(wave.samples.data(), kernel.data(), frameLength, frame, amplitudes.data());
}

// The resynthesis cosine restarts at every frame, so one frame's worth of
// values serves every frame of the bin.
std::vector<double> resynthesisCosines(double frequency, std::uint32_t frameLength, std::uint32_t sampleRate) {
    std::vector<double> cosines(frameLength);
    const double rate = static_cast<double>(sampleRate);
    for (std::uint32_t j = 0; j < frameLength; ++j)
        cosines[j] = std::cos(static_cast<double>(j) * analysis::twoPi * frequency / rate);
    return cosines;
}

} // namespace

double PitchAnalyzer::binSignals(std::uint32_t bin, std::uint64_t position) const {
    const std::vector<double>& cosines = frameCosines[bin];
    return cosines[position % cosines.size()] * frameAmplitudes[bin][position / cosines.size()];
}

double PitchAnalyzer::normalizedSignals(std::uint32_t bin, std::uint64_t position) const {
    return binSignals(bin, position) / globalPeak;
}

void PitchAnalyzer::analyze(const WaveFile& wave) {
    const auto frameLength = static_cast<std::uint32_t>(
        std::floor(static_cast<double>(wave.sampleRate) * frameSeconds));
    computeBinFrequencies();
    const std::uint32_t frameCount = wave.sampleCount / frameLength;
    const std::int64_t samplesBeyondFirstFrame =
        static_cast<std::int64_t>(wave.sampleCount) - frameLength;
    const std::uint32_t correlatedFrames = framesBelow(samplesBeyondFirstFrame, frameLength);
    const std::uint32_t resynthesisedFrames = framesBelow(samplesBeyondFirstFrame - 1, frameLength);

    const std::size_t binCount = static_cast<std::size_t>(lastBin) + 1;
    frameAmplitudes.assign(binCount, std::vector<double>(frameCount, 0.0));
    frameCosines.assign(binCount, {});
    // A recording shorter than one frame has nothing to correlate; the window
    // and kernels of such a frame would only cost memory.
    if (frameCount > 0) {
        makeWindow(frameLength);
        for (std::uint32_t bin = 0; bin <= lastBin; ++bin) {
            makeKernel(binFrequencies[bin], frameLength, wave);
            correlateBin(wave, kernel, frameLength, correlatedFrames, frameAmplitudes[bin]);
            if (resynthesisedFrames > 0)
                frameCosines[bin] = resynthesisCosines(binFrequencies[bin], frameLength, wave.sampleRate);
        }
    }
    extractTones(frameCount, frameLength, wave.sampleRate);
}
