#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How the onset detection function is computed, with the reason for each value.
struct OnsetSettings {
    // The flux sums the rise of magnitudes compressed as
    // log(1 + fluxCompression x), x the magnitude against the recording's
    // RMS level and window: loud partials do not drown the rise of soft ones.
    double fluxCompression = 10.0;
    // Bins below this hold hum and rumble rather than notes.
    double lowestFluxHz = 40.0;
};

// How much a spectrum rose against the one before it: the sum over the
// analysed bins of the rise of each bin's compressed magnitude. Compression
// is against the recording's own level, so a quieter copy gives the same
// values. One SpectralFlux follows one run of consecutive frames.
class SpectralFlux {
public:
    // level: the recording's RMS amplitude; bins from lowestBin to below
    // highestBin are summed.
    SpectralFlux(double level, std::uint32_t windowLength, std::uint32_t lowestBin, std::uint32_t highestBin,
                 double compression = OnsetSettings{}.fluxCompression);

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
