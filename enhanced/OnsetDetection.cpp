/*
 * Measures how much a spectrum rose since the frame before, as one sum over a band of bins or as
 * one sum for each key's lowest partials. Both classes compress a frame's magnitudes, add up the
 * increases against the stored frame, then swap buffers so that this frame becomes the next
 * reference. Frames must therefore come in order, with a new object for each run.
 */
#include "enhanced/OnsetDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/Transcription.h"
#include "enhanced/SmallMath.h"
#include "enhanced/VectorKernels.h"

namespace {

// The factor compressed magnitudes are taken at: against the recording's
// level and the window's length, so that a quieter copy compresses alike.
float compressionScale(double compression, double level, std::uint32_t windowLength) {
    // With compression 10, level 0.1 and a window of 2000 the factor is 0.05. A silent recording
    // gets 0, which avoids the division.
    return level > 0.0 ? static_cast<float>(compression / (level * windowLength)) : 0.0f;
}

} // namespace

SpectralFlux::SpectralFlux(double level, std::uint32_t windowLength, std::uint32_t lowestBin, std::uint32_t highestBin,
                           double compression)
    : scale_(compressionScale(compression, level, windowLength)),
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
    // The old buffer is reused for the next frame. previous_ now has this frame's count, so a run
    // needs frames of one size.
    std::swap(compressed_, previous_);
    primed_ = true;
    return rise;
}

KeyRise::KeyRise(double level, std::uint32_t windowLength, double binHz, int lowestKey, std::size_t keys,
                 double highestHz, const OnsetSettings& settings, double tuningCents)
    : scale_(compressionScale(settings.fluxCompression, level, windowLength)), keys_(keys),
      partials_(static_cast<std::size_t>(std::max(1, settings.keyRisePartials))) {
    // No spectrum has this many bins, so an entry left at it fails the bin < count test in next.
    constexpr auto unread = std::numeric_limits<std::uint32_t>::max();
    bins_.assign(keys_ * partials_, unread);
    const double tuning = centsRatio(tuningCents);
    for (std::size_t k = 0; k < keys_; ++k) {
        const double fundamentalHz = keyFrequency(lowestKey + static_cast<int>(k)) * tuning;
        for (std::size_t h = 0; h < partials_; ++h) {
            const double partialHz = fundamentalHz * static_cast<double>(h + 1);
            if (partialHz > highestHz) break;
            // At 5 Hz a bin, A4's four partials fall on bins 88, 176, 264 and 352, and binCount_
            // becomes at least 353.
            const auto bin = static_cast<std::uint32_t>(std::lround(partialHz / binHz));
            bins_[k * partials_ + h] = bin;
            binCount_ = std::max(binCount_, bin + 1);
        }
    }
    previous_.assign(binCount_, 0.0f);
}

void KeyRise::next(const std::vector<float>& magnitudes, float* rises) {
    const std::uint32_t count = std::min<std::uint32_t>(binCount_, static_cast<std::uint32_t>(magnitudes.size()));
    // Zeros fill the bins a short spectrum lacks, so both buffers keep binCount_ entries.
    compressed_.assign(binCount_, 0.0f);
    enhanced::compressedLog(magnitudes.data(), scale_, compressed_.data(), count);
    for (std::size_t k = 0; k < keys_; ++k) {
        float rise = 0.0f;
        if (primed_)
            for (std::size_t h = 0; h < partials_; ++h) {
                const std::uint32_t bin = bins_[k * partials_ + h];
                // Falls count as 0 partial by partial, so one that decays cannot cancel another's
                // attack.
                if (bin < count) rise += std::max(0.0f, compressed_[bin] - previous_[bin]);
            }
        rises[k] = rise;
    }
    std::swap(compressed_, previous_);
    primed_ = true;
}
