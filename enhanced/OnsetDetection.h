#pragma once

#include <cstdint>
#include <vector>

// How much a spectrum rose against the one before it: the sum over the
// analysed bins of the rise of each bin's compressed magnitude. Compression
// is against the recording's own level, so a quieter copy gives the same
// values. One SpectralFlux follows one run of consecutive frames.
class SpectralFlux {
public:
    // level: the recording's RMS amplitude; bins from lowestBin to below
    // highestBin are summed.
    SpectralFlux(double level, std::uint32_t windowLength, std::uint32_t lowestBin, std::uint32_t highestBin);

    // The rise of magnitudes against the frame given before (0 for the first).
    float next(const std::vector<float>& magnitudes);

private:
    float scale_;
    std::uint32_t lowestBin_;
    std::uint32_t highestBin_;
    std::vector<float> previous_;   // compressed magnitudes of the frame before
    std::vector<float> compressed_; // of this frame
    bool primed_ = false;
};

// Onset candidates, in (fractional) steps, from the flux of every step:
// peaks of the flux that stand out of their surroundings by a share of the
// recording's largest flux. Step 0 always begins a segment.
std::vector<double> onsetCandidates(const std::vector<float>& flux);
