#include <bit>

#include "analysis/AnalysisConstants.h"
#include "analysis/LoudMask.h"
#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

// Searches of the loud mask a word of 64 samples at a time.
class LoudBits {
public:
    explicit LoudBits(const std::vector<std::uint64_t>& words) : words_(words) {}

    // First loud sample in [from, end), or end.
    std::uint64_t next(std::uint64_t from, std::uint64_t end) const {
        if (from >= end) return end;
        std::uint64_t word = from / 64;
        std::uint64_t bits = words_[word] & (~std::uint64_t{0} << (from % 64));
        const std::uint64_t lastWord = (end - 1) / 64;
        while (bits == 0) {
            if (++word > lastWord) return end;
            bits = words_[word];
        }
        const std::uint64_t found = word * 64 + static_cast<std::uint64_t>(std::countr_zero(bits));
        return found < end ? found : end;
    }

    bool anyIn(std::uint64_t from, std::uint64_t end) const { return next(from, end) < end; }

private:
    const std::vector<std::uint64_t>& words_;
};

// Calls found(j) for every onset: the first loud sample after a quiet
// stretch. After an onset the scan leaps window by window (hold samples,
// then one more) for as long as each window holds a loud sample; a quiet
// window ends the hold, and the search for the next onset goes on after it.
template <typename Found>
void scanOnsets(const LoudBits& loud, std::uint64_t sampleCount, std::uint32_t hold, Found found) {
    if (sampleCount <= hold) return;
    const std::uint64_t limit = sampleCount - hold;
    std::uint64_t j = 0;
    while (j < limit) {
        j = loud.next(j, limit);
        if (j == limit) return;
        found(static_cast<std::uint32_t>(j));
        while (j < limit && loud.anyIn(j, j + hold)) j += std::uint64_t{hold} + 1;
        ++j;
    }
}

} // namespace

bool PitchAnalyzer::isLoud(std::uint32_t sample) const {
    return (onsetMask[sample / 64] >> (sample % 64) & 1) != 0;
}

void PitchAnalyzer::detectOnsets(const WaveFile& wave) {
    onsetMask.assign((std::size_t{wave.sampleCount} + 63) / 64, 0);
    // A magnitude above the threshold of 5500 (a float compared with an
    // integer magnitude) is a magnitude of 5501 or more.
    analysis::markLoudSamples(wave.samples.data(), wave.sampleCount, static_cast<std::int16_t>(analysis::onsetThreshold),
                              onsetMask.data());
    const std::uint32_t hold = wave.sampleRate / analysis::holdDivisor;
    const LoudBits loud(onsetMask);
    std::uint32_t count = 0;
    scanOnsets(loud, wave.sampleCount, hold, [&](std::uint32_t) { ++count; });
    onsets.assign(count, 0);
    onsetCount = 0;
    scanOnsets(loud, wave.sampleCount, hold, [&](std::uint32_t j) { onsets[onsetCount++] = j; });
}
