#include "enhanced/OnsetDetection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "enhanced/EnhancedConstants.h"

using namespace enhanced;

SpectralFlux::SpectralFlux(double level, std::uint32_t windowLength, std::uint32_t lowestBin, std::uint32_t highestBin)
    : scale_(level > 0.0 ? static_cast<float>(fluxCompression / (level * windowLength)) : 0.0f),
      lowestBin_(lowestBin), highestBin_(std::max(lowestBin, highestBin)), previous_(highestBin_ - lowestBin_, 0.0f) {}

namespace {

// log(1 + x) for x >= 0 to about 3e-5: the exponent of 1 + x and a
// polynomial of its mantissa. The flux only ranks rises, and this form
// vectorises where the library's log1p does not.
inline float approximateLog1p(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(1.0f + x);
    const auto exponent = static_cast<float>(static_cast<std::int32_t>(bits >> 23) - 127);
    // The mantissa is 1 + t, t in [0, 1); log2(1 + t) by least squares.
    const float t = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    const float log2Mantissa =
        t * (1.44182572f + t * (-0.7086813f + t * (0.41541926f + t * (-0.19441908f + t * 0.04588388f))));
    return (exponent + log2Mantissa) * 0.69314718f;
}

} // namespace

float SpectralFlux::next(const std::vector<float>& magnitudes) {
    const std::uint32_t last = std::min<std::uint32_t>(highestBin_, static_cast<std::uint32_t>(magnitudes.size()));
    const std::uint32_t count = last > lowestBin_ ? last - lowestBin_ : 0;
    compressed_.resize(count);
    const float* from = magnitudes.data() + lowestBin_;
    for (std::uint32_t i = 0; i < count; ++i) compressed_[i] = approximateLog1p(scale_ * from[i]);
    float rise = 0.0f;
    if (primed_)
        for (std::uint32_t i = 0; i < count; ++i) rise += std::max(0.0f, compressed_[i] - previous_[i]);
    std::swap(compressed_, previous_);
    primed_ = true;
    return rise;
}

namespace {

// Where the peak at step lies between its neighbours (a parabola through
// the three values).
double peakOffset(float before, float at, float after) {
    const float curvature = before - 2.0f * at + after;
    if (curvature >= 0.0f) return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

} // namespace

std::vector<double> onsetCandidates(const std::vector<float>& flux) {
    std::vector<double> onsets{0.0};
    const std::int64_t count = static_cast<std::int64_t>(flux.size());
    const float largest = flux.empty() ? 0.0f : *std::max_element(flux.begin(), flux.end());
    if (!(largest > 0.0f)) return onsets;
    const float standOut = onsetPeakShare * largest;
    for (std::int64_t step = 1; step + 1 < count; ++step) {
        const float value = flux[static_cast<std::size_t>(step)];
        bool isPeak = value > 0.0f;
        for (std::int64_t d = -onsetPeakSteps; d <= onsetPeakSteps && isPeak; ++d) {
            const std::int64_t other = step + d;
            if (d == 0 || other < 0 || other >= count) continue;
            // Ties: the first of equal values is the peak.
            const float v = flux[static_cast<std::size_t>(other)];
            isPeak = d < 0 ? v < value : v <= value;
        }
        if (!isPeak) continue;
        double sum = 0.0;
        int counted = 0;
        for (std::int64_t other = std::max<std::int64_t>(0, step - onsetMeanSteps);
             other <= std::min(count - 1, step + onsetMeanSteps); ++other, ++counted)
            sum += flux[static_cast<std::size_t>(other)];
        if (value < sum / counted + standOut) continue;
        const double at = static_cast<double>(step) + peakOffset(flux[static_cast<std::size_t>(step - 1)], value,
                                                                  flux[static_cast<std::size_t>(step + 1)]);
        if (at - onsets.back() > onsetPeakSteps) onsets.push_back(at);
    }
    return onsets;
}
