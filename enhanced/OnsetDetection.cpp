#include "enhanced/OnsetDetection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "enhanced/SlidingMaximum.h"
#include "enhanced/VectorKernels.h"

SpectralFlux::SpectralFlux(double level, std::uint32_t windowLength, std::uint32_t lowestBin, std::uint32_t highestBin,
                           double compression)
    : scale_(level > 0.0 ? static_cast<float>(compression / (level * windowLength)) : 0.0f),
      lowestBin_(lowestBin), highestBin_(std::max(lowestBin, highestBin)), previous_(highestBin_ - lowestBin_, 0.0f) {}

float SpectralFlux::next(const std::vector<float>& magnitudes) {
    const std::uint32_t last = std::min<std::uint32_t>(highestBin_, static_cast<std::uint32_t>(magnitudes.size()));
    const std::uint32_t count = last > lowestBin_ ? last - lowestBin_ : 0;
    compressed_.resize(count);
    const float* from = magnitudes.data() + lowestBin_;
    enhanced::compressedLog(from, scale_, compressed_.data(), count);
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

std::vector<double> onsetCandidates(const std::vector<float>& flux, double stepSeconds, const OnsetSettings& settings) {
    std::vector<double> onsets;
    const std::int64_t count = static_cast<std::int64_t>(flux.size());
    const float largest = flux.empty() ? 0.0f : *std::max_element(flux.begin(), flux.end());
    if (!(largest > 0.0f) || !(stepSeconds > 0.0)) return onsets;
    const std::int64_t peakSteps = std::lround(settings.peakSeconds / stepSeconds);
    const std::int64_t meanSteps = std::lround(settings.meanSeconds / stepSeconds);
    const std::vector<float> nearby = enhanced::nearbyMaxima(flux, static_cast<std::size_t>(std::lround(settings.nearbySeconds / stepSeconds)));
    const float floor = settings.floorShare * largest;
    for (std::int64_t step = 1; step + 1 < count; ++step) {
        const float value = flux[static_cast<std::size_t>(step)];
        bool isPeak = value > 0.0f;
        for (std::int64_t d = -peakSteps; d <= peakSteps && isPeak; ++d) {
            const std::int64_t other = step + d;
            if (d == 0 || other < 0 || other >= count) continue;
            // Ties: the first of equal values is the peak.
            const float v = flux[static_cast<std::size_t>(other)];
            isPeak = d < 0 ? v < value : v <= value;
        }
        if (!isPeak) continue;
        double sum = 0.0;
        int counted = 0;
        for (std::int64_t other = std::max<std::int64_t>(0, step - meanSteps);
             other <= std::min(count - 1, step + meanSteps); ++other, ++counted)
            sum += flux[static_cast<std::size_t>(other)];
        // A peak must stand out by a share of the largest flux around it, so
        // that a soft passage after a loud one keeps its onsets.
        const float standOut = settings.peakShare * std::max(floor, nearby[static_cast<std::size_t>(step)]);
        if (value < sum / counted + standOut) continue;
        const double at = static_cast<double>(step) + peakOffset(flux[static_cast<std::size_t>(step - 1)], value,
                                                                  flux[static_cast<std::size_t>(step + 1)]);
        if (at - (onsets.empty() ? 0.0 : onsets.back()) > static_cast<double>(peakSteps)) onsets.push_back(at);
    }
    return onsets;
}
