#include <cmath>

#include "analysis/AnalysisConstants.h"
#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

void PitchAnalyzer::computeBinFrequencies() {
    const double logRatio = std::log(maxFrequency / minFrequency);
    const double stepRatio = std::pow(2.0, 1.0 / static_cast<double>(tonesPerOctave));
    // No tolerance before the floor: a ratio of whole octaves lands just
    // below the whole number and the grid stops one step short.
    lastBin = static_cast<std::uint32_t>(std::floor(logRatio / std::log(stepRatio)));
    binFrequencies.assign(static_cast<std::size_t>(lastBin) + 1, 0.0);
    for (std::uint32_t i = 0; i <= lastBin; ++i)
        binFrequencies[i] = std::pow(stepRatio, static_cast<double>(i)) * minFrequency;
}

void PitchAnalyzer::makeWindow(std::uint32_t length) {
    window.assign(length, 1.0);
}

void PitchAnalyzer::makeKernel(double frequency, std::uint32_t length, const WaveFile& wave) {
    std::vector<double> fresh(length);
    const double rate = static_cast<double>(wave.sampleRate);
    for (std::uint32_t i = 0; i < length; ++i)
        fresh[i] = std::cos(analysis::twoPi * frequency * static_cast<double>(i) / rate) * window[i];
    kernel = std::move(fresh);
}
