#include <algorithm>
#include <cstdlib>

#include "analysis/AnalysisConstants.h"
#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

// Calls found(j) for every onset: the first loud sample after a quiet
// stretch. After an onset the scan leaps window by window (hold samples,
// then one more) for as long as each window holds a loud sample.
template <typename Found>
void scanOnsets(const std::vector<bool>& mask, std::uint32_t hold, Found found) {
    const std::uint64_t sampleCount = mask.size();
    if (sampleCount <= hold) return;
    const std::uint64_t limit = sampleCount - hold;
    const auto windowBegin = mask.begin();
    bool holding = false;
    for (std::uint64_t j = 0; j < limit; ++j) {
        if (!holding && mask[j]) {
            found(static_cast<std::uint32_t>(j));
            holding = true;
        }
        if (holding) {
            const auto first = windowBegin + static_cast<std::ptrdiff_t>(j);
            if (std::find(first, first + hold, true) != first + hold)
                j += hold;
            else
                holding = false;
        }
    }
}

} // namespace

void PitchAnalyzer::detectOnsets(const WaveFile& wave) {
    onsetMask.assign(wave.sampleCount, false);
    for (std::uint32_t i = 0; i < wave.sampleCount; ++i) {
        const int magnitude = std::abs(static_cast<int>(wave.samples[i]));
        onsetMask[i] = static_cast<float>(magnitude) > analysis::onsetThreshold;
    }
    const std::uint32_t hold = wave.sampleRate / analysis::holdDivisor;
    std::uint32_t count = 0;
    scanOnsets(onsetMask, hold, [&](std::uint32_t) { ++count; });
    onsets.assign(count, 0);
    onsetCount = 0;
    scanOnsets(onsetMask, hold, [&](std::uint32_t j) { onsets[onsetCount++] = j; });
}
