#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhanced/KeyMatrix.h"

// How the onset detection function is computed, with the reason for each value.
struct OnsetSettings {
    // The flux sums the rise of magnitudes compressed as
    // log(1 + fluxCompression x), x the magnitude against the recording's
    // RMS level and window: loud partials do not drown the rise of soft ones.
    double fluxCompression = 10.0;
    // The level leaves out the rests: stretches (blocks of 16 ms) this far
    // under the loudest. Digital silence counted in it made the music seem
    // louder against it: 34 held-out renders with 20 s of silence after
    // them gave note F1 0.8970 against 0.9051 alone; with rests 30, 40 or
    // 50 dB under left out 0.9067, 0.9052 and 0.9059 for both. On the
    // tuning sets (240 tuning renders, the written set, the top and the
    // bottom two octaves) 0.8925, 0.8662, 0.8613, 0.7239 counting every
    // stretch; 0.8922, 0.8645, 0.8505, 0.7261 at 30 dB, 0.8919, 0.8653,
    // 0.8580, 0.7282 at 40, 0.8921, 0.8649, 0.8592, 0.7242 at 50: a
    // little under, the price of a level that rests do not move.
    double restDecibels = 50.0;
    // Bins below this hold hum and rumble rather than notes.
    double lowestFluxHz = 40.0;
    // Each key's rise is read in a spectrum of this window: the pitches'
    // 0.2 s window smears a bow change or a key struck again while it
    // sounds over ten steps, where a window of two or three steps shows the
    // dip and the new attack (on the tuning set, 55 of the strings' misses
    // were such repeats). Two note models averaged, trained alike with and
    // without the rises: tuning set 0.838 / 0.670 against 0.838 / 0.656
    // (note F1 / with ends), the training's later music 0.783 / 0.557
    // against 0.779 / 0.554.
    double keyRiseWindowSeconds = 0.05;
    // The partials of a key whose rise is summed: the lowest carry most of
    // a note's attack, and higher ones fall on other keys' partials.
    int keyRisePartials = 4;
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

// A key's rise kept in a byte, on a square-root scale: fine where rises
// are small (most are under 1) and up to about 10 (the largest in the
// training music was 5.3). A byte a key and step keeps two hours of rises
// in 32 MB.
inline std::uint8_t riseByte(float rise) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(std::sqrt(std::max(0.0f, rise)) * 80.0f)));
}
inline float riseOfByte(std::uint8_t kept) {
    const float root = static_cast<float>(kept) / 80.0f;
    return root * root;
}

// The key's largest rise (rises kept as riseByte) within reach steps of step.
inline float largestRise(const KeyMatrix<std::uint8_t>& rises, std::size_t key, std::int64_t step, int reach) {
    std::uint8_t largest = 0;
    const std::int64_t last = std::min<std::int64_t>(step + reach, std::int64_t{rises.steps()} - 1);
    for (std::int64_t at = std::max<std::int64_t>(0, step - reach); at <= last; ++at)
        largest = std::max(largest, rises.at(static_cast<std::uint32_t>(at), key));
    return riseOfByte(largest);
}

// How much each key's partials rose against the frame before (a pitch-wise
// onset detection function): the sum, over the key's lowest partials below
// highestHz, of the rise of the compressed magnitude at the partial's bin.
// Compressed as SpectralFlux is, against the recording's level. One KeyRise
// follows one run of consecutive frames of a short spectrum. The keys'
// pitches lie tuningCents from their own (A4 = 440 Hz).
class KeyRise {
public:
    KeyRise(double level, std::uint32_t windowLength, double binHz, int lowestKey, std::size_t keys, double highestHz,
            const OnsetSettings& settings = {}, double tuningCents = 0.0);

    // The keys' rises against the frame given before (all 0 for the first).
    void next(const std::vector<float>& magnitudes, float* rises);

private:
    float scale_;
    std::size_t keys_;
    std::size_t partials_;
    std::vector<std::uint32_t> bins_; // keys x partials; past the last bin where a partial is not read
    std::uint32_t binCount_ = 0;      // bins compressed: up to the highest partial's
    std::vector<float> previous_;
    std::vector<float> compressed_;
    bool primed_ = false;
};
