/*
 * Fills the key and step tables that the later stages read, by running the spectra, the flux, the
 * bands, the pitch estimator and the key rises over shares of the steps. A share has its own
 * analysers and scratch rows, because these carry state from one step to the next, and writes to
 * the tables at its own steps.
 */
#include "enhanced/KeyTracks.h"

#include <algorithm>
#include <cmath>

#include "analysis/WorkSplit.h"
#include "enhanced/AnalysisFrame.h"
#include "enhanced/KeyBands.h"
#include "enhanced/OnsetDetection.h"
#include "enhanced/Spectrum.h"

KeyTracks keyTracks(const CompactSignal& signal, const PitchCandidates& candidates, std::uint32_t hop,
                    std::uint32_t steps, const PitchSettings& pitchSettings, const OnsetSettings& onsetSettings) {
    // Both ends of the candidates' range count, hence the 1.
    const std::size_t keys = static_cast<std::size_t>(candidates.highestKey - candidates.lowestKey + 1);
    KeyTracks tracks{KeyMatrix<ShortFloat>(keys, steps), KeyMatrix<ShortFloat>(keys, steps), std::vector<float>(steps, 0.0f),
                     KeyMatrix<std::uint8_t>(keys, steps), KeyMatrix<ShortFloat>(keys, steps)};
    const std::uint32_t windowLength = spectrumWindowLength(signal.sampleRate);
    const std::uint32_t shortLength = spectrumWindowLength(signal.sampleRate, onsetSettings.keyRiseWindowSeconds);
    // Measured once over the signal and handed to every share, so that flux and rises are on one
    // scale wherever the shares are cut.
    const double level = signal.rmsLevel(std::pow(10.0, -onsetSettings.restDecibels / 10.0));
    const double highestHz = enhanced::highestPartial(signal.sampleRate);
    forEachShare(steps, 64, [&](std::uint32_t first, std::uint32_t last) {
        Spectrum spectrum(signal.sampleRate, windowLength, hop);
        Spectrum shortSpectrum(signal.sampleRate, shortLength, hop);
        KeyRise keyRise(level, shortLength, shortSpectrum.binHz(), candidates.lowestKey, keys, highestHz, onsetSettings,
                        candidates.tuningCents);
        const KeyBands keyBands(spectrum.binHz(), candidates.lowestKey, keys, highestHz, candidates.tuningCents);
        PitchEstimator estimator(candidates, spectrum.binHz(), signal.sampleRate, pitchSettings);
        // Rounded up here and down for the highest bin, so the flux stays within its two
        // frequencies.
        const auto lowestBin = static_cast<std::uint32_t>(std::ceil(onsetSettings.lowestFluxHz / spectrum.binHz()));
        const auto highestBin = static_cast<std::uint32_t>(highestHz / spectrum.binHz());
        SpectralFlux flux(level, windowLength, lowestBin, highestBin, onsetSettings.fluxCompression);
        std::vector<float> strengths(keys);
        std::vector<float> presences(keys);
        std::vector<float> rises(keys);
        std::vector<float> bands(keys);
        // The flux and the rises compare a step with the one before. A share that begins at step
        // 100 first passes frame 99 through both and drops the results, so that step 100 comes out
        // as it would in a single run.
        if (first > 0) {
            flux.next(spectrum.frame(signal, first - 1));
            keyRise.next(shortSpectrum.frame(signal, first - 1), rises.data());
        }
        for (std::uint32_t step = first; step < last; ++step) {
            // A reference that can be written through: the estimator changes these magnitudes, so
            // the flux has to read them before it too.
            std::vector<float>& magnitudes = spectrum.frame(signal, step);
            tracks.flux[step] = flux.next(magnitudes);
            keyBands.peaks(magnitudes, bands.data()); // before the estimator takes found sounds out
            // Cleared at every step, so that no value of the step before is left for a key the
            // estimator does not write.
            std::fill(strengths.begin(), strengths.end(), 0.0f);
            std::fill(presences.begin(), presences.end(), 0.0f);
            estimator.estimate(magnitudes, strengths.data(), presences.data());
            for (std::size_t k = 0; k < keys; ++k) {
                tracks.strengths.at(step, k) = toShortFloat(strengths[k]);
                tracks.presences.at(step, k) = toShortFloat(presences[k]);
                tracks.bands.at(step, k) = toShortFloat(bands[k]);
            }
            // Comes from a spectrum object of its own, so the estimator's changes to the long
            // window's magnitudes do not reach it.
            keyRise.next(shortSpectrum.frame(signal, step), rises.data());
            for (std::size_t k = 0; k < keys; ++k) tracks.rises.at(step, k) = riseByte(rises[k]);
        }
    });
    return tracks;
}
