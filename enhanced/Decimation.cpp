#include "enhanced/Decimation.h"

#include <algorithm>
#include <cmath>

#include "analysis/WorkSplit.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int tapsPerSide = 8; // per unit of the factor

// A windowed-sinc low-pass at a little under the new Nyquist frequency.
std::vector<float> lowPass(int factor) {
    const int half = tapsPerSide * factor;
    std::vector<float> taps(2 * half + 1);
    const double cutoff = 0.45 / factor; // cycles per input sample
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        const double sinc = i == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * i) / (pi * i);
        const double blackman = 0.42 + 0.5 * std::cos(pi * i / half) + 0.08 * std::cos(2 * pi * i / half);
        taps[static_cast<std::size_t>(i + half)] = static_cast<float>(sinc * blackman);
        sum += sinc * blackman;
    }
    for (float& tap : taps) tap = static_cast<float>(tap / sum);
    return taps;
}

} // namespace

DecimatedSignal decimate(const std::vector<std::int16_t>& samples, std::uint32_t count, std::uint32_t sampleRate,
                         double minimumRate) {
    const int factor = std::max(1, static_cast<int>(std::floor(sampleRate / minimumRate)));
    DecimatedSignal result;
    result.sampleRate = sampleRate / static_cast<std::uint32_t>(factor);
    if (factor == 1) {
        result.samples.assign(samples.begin(), samples.begin() + count);
        return result;
    }
    const std::vector<float> taps = lowPass(factor);
    const std::int64_t half = static_cast<std::int64_t>(taps.size() / 2);
    const auto outputs = static_cast<std::uint32_t>(count / factor);
    result.samples.resize(outputs);
    forEachShare(outputs, 1u << 14, [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t n = first; n < last; ++n) {
            const std::int64_t centre = static_cast<std::int64_t>(n) * factor;
            const std::int64_t from = std::max<std::int64_t>(0, centre - half);
            const std::int64_t to = std::min<std::int64_t>(count - 1, centre + half);
            const float* tap = taps.data() + (from - centre + half);
            const std::int16_t* sample = samples.data() + from;
            const std::int64_t length = to - from + 1;
            // Four sums side by side let the processor overlap the additions.
            float sums[4] = {};
            std::int64_t i = 0;
            for (; i + 4 <= length; i += 4)
                for (int lane = 0; lane < 4; ++lane) sums[lane] += tap[i + lane] * sample[i + lane];
            for (; i < length; ++i) sums[0] += tap[i] * sample[i];
            result.samples[n] = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        }
    });
    return result;
}
