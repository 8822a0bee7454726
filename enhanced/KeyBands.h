#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The spectrum's peak within each key's semitone (a log-frequency
// spectrogram of one bin a key, max-pooled). The pitch estimator sums a
// key's partials and takes found sounds out; the sounding's second reading
// (enhanced/BandSounding) reads the spectrum as it is, where a note on
// another note's partials still shows.
class KeyBands {
public:
    KeyBands(double binHz, int lowestKey, std::size_t keys, double highestHz, double tuningCents = 0.0);

    // Each key's peak magnitude in magnitudes (0 above highestHz).
    void peaks(const std::vector<float>& magnitudes, float* bands) const;

private:
    std::vector<std::uint32_t> firstBins_; // per key; the band is empty where first > last
    std::vector<std::uint32_t> lastBins_;
};
