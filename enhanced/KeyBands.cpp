/*
 * Gives the keys their ranges of spectrum bins once, in the constructor, so that peaks has just to
 * take a maximum over a range for a spectrum.
 */
#include "enhanced/KeyBands.h"

#include <algorithm>
#include <cmath>

#include "core/Transcription.h"
#include "enhanced/SmallMath.h"

// Bands start as first 1, last 0, which is empty; keys above highestHz keep that and peaks gives
// them 0.
KeyBands::KeyBands(double binHz, int lowestKey, std::size_t keys, double highestHz, double tuningCents)
    : firstBins_(keys, 1), lastBins_(keys, 0) {
    const double tuning = centsRatio(tuningCents);
    const double halfSemitone = centsRatio(50.0);
    for (std::size_t k = 0; k < keys; ++k) {
        const double centreHz = keyFrequency(lowestKey + static_cast<int>(k)) * tuning;
        if (centreHz > highestHz) break;
        // At least the bin nearest the key's pitch, where the semitone is
        // narrower than a bin.
        const auto nearest = static_cast<std::uint32_t>(std::lround(centreHz / binHz));
        // With 5 Hz bins and a centre of 58 Hz the semitone's edges round to 12 and 11, an empty
        // band; the nearest bin, 12, widens it to 12..12.
        firstBins_[k] = std::min(nearest, static_cast<std::uint32_t>(std::ceil(centreHz / halfSemitone / binHz)));
        lastBins_[k] = std::max(nearest, static_cast<std::uint32_t>(std::floor(centreHz * halfSemitone / binHz)));
    }
}

void KeyBands::peaks(const std::vector<float>& magnitudes, float* bands) const {
    for (std::size_t k = 0; k < firstBins_.size(); ++k) {
        float peak = 0.0f;
        for (std::uint32_t bin = firstBins_[k]; bin <= lastBins_[k] && bin < magnitudes.size(); ++bin)
            peak = std::max(peak, magnitudes[bin]);
        bands[k] = peak;
    }
}
