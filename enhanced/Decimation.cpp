#include "enhanced/Decimation.h"

#include <algorithm>
#include <cmath>

#include "analysis/WorkSplit.h"
#include "enhanced/EnhancedConstants.h"
#include "enhanced/LargeBuffers.h"
#include "enhanced/VectorKernels.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int tapsPerSide = 8; // per unit of the factor

// A windowed-sinc low-pass at a little under the new Nyquist frequency.
std::vector<float> lowPass(int factor) {
    const int half = tapsPerSide * factor;
    std::vector<float> taps(2 * half + 1);
    const double cutoff = enhanced::usableRateShare / factor; // cycles per input sample
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        const double sinc = i == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * i) / (pi * i);
        const double blackman = 0.42 + 0.5 * std::cos(pi * i / half) + 0.08 * std::cos(2 * pi * i / half);
        taps[static_cast<std::size_t>(i + half)] = static_cast<float>(sinc * blackman);
        sum += sinc * blackman;
    }
    for (float& tap : taps) tap = static_cast<float>(tap / sum);
    // Zeros after the last tap fill the vectors of the dot products.
    taps.resize((taps.size() + enhanced::vectorPadding - 1) / enhanced::vectorPadding * enhanced::vectorPadding, 0.0f);
    return taps;
}

// Outputs made from one block of input: the block stays in the processor's
// cache.
constexpr std::uint32_t outputsPerBlock = 4096;

// Samples first .. end - 1 as floats, zeros beyond the recording's ends.
void copyBlock(const std::vector<float>& samples, std::int64_t first, std::int64_t end, std::vector<float>& block) {
    const auto count = static_cast<std::int64_t>(samples.size());
    block.assign(static_cast<std::size_t>(end - first), 0.0f);
    const std::int64_t from = std::max<std::int64_t>(0, first);
    const std::int64_t to = std::min<std::int64_t>(count, end);
    for (std::int64_t i = from; i < to; ++i)
        block[static_cast<std::size_t>(i - first)] = samples[static_cast<std::size_t>(i)];
}

} // namespace

DecimatedSignal decimate(const std::vector<float>& samples, std::uint32_t sampleRate, double minimumRate) {
    const auto count = static_cast<std::uint32_t>(samples.size());
    const int factor = std::max(1, static_cast<int>(std::floor(sampleRate / minimumRate)));
    DecimatedSignal result;
    result.sampleRate = sampleRate / static_cast<std::uint32_t>(factor);
    if (factor == 1) {
        result.samples = samples;
        return result;
    }
    const std::int64_t half = tapsPerSide * factor;
    const std::vector<float> taps = lowPass(factor);
    const auto outputs = static_cast<std::uint32_t>(count / factor);
    result.samples = enhanced::largeBuffer<float>(outputs);
    forEachShare(outputs, 1u << 14, [&](std::uint32_t shareFirst, std::uint32_t shareLast) {
        std::vector<float> input;
        for (std::uint32_t first = shareFirst; first < shareLast; first += outputsPerBlock) {
            const std::uint32_t last = std::min(shareLast, first + outputsPerBlock);
            copyBlock(samples, static_cast<std::int64_t>(first) * factor - half,
                         static_cast<std::int64_t>(last - 1) * factor + static_cast<std::int64_t>(taps.size()) - half,
                         input);
            enhanced::filterAndKeep(input.data(), taps.data(), taps.size(), static_cast<std::size_t>(factor),
                                    result.samples.data() + first, last - first);
        }
    });
    return result;
}
