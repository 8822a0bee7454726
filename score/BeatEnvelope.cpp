/*
 * Adds a pulse at each note's start to the standardised flux, giving one value per flux step.
 * Pulses that overlap add up, and parts outside the flux are dropped.
 */
#include "score/BeatEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "score/Standardised.h"

std::vector<float> beatEnvelope(const std::vector<float>& flux, const std::vector<TranscribedNote>& notes,
                                double stepSeconds, const BeatEnvelopeSettings& settings) {
    const std::vector<double> standardFlux = standardised(flux);
    std::vector<float> envelope(standardFlux.begin(), standardFlux.end());
    // Without a step length notes cannot be placed, so the flux is returned alone.
    if (stepSeconds <= 0) return envelope;
    const auto steps = static_cast<std::ptrdiff_t>(envelope.size());
    const int half = settings.pulseHalfSteps;
    for (const TranscribedNote& note : notes) {
        const auto centre = static_cast<std::ptrdiff_t>(std::lround(note.startSeconds / stepSeconds));
        const double height = settings.noteWeight * std::sqrt(std::max(0.0, note.loudness));
        // A triangle, so a pulse a step off still overlaps its neighbour's.
        for (int offset = -half; offset <= half; ++offset) {
            const std::ptrdiff_t step = centre + offset;
            if (step < 0 || step >= steps) continue;
            envelope[static_cast<std::size_t>(step)] +=
                static_cast<float>(height * (1.0 - std::abs(offset) / static_cast<double>(half + 1)));
        }
    }
    return envelope;
}
