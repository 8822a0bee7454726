#include "enhanced/OnsetDetection.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
