#include "score/BeatEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The flux less its mean, over its spread.
std::vector<float> standardised(const std::vector<float>& flux) {
    double mean = 0.0;
    for (float value : flux) mean += value;
    mean /= static_cast<double>(std::max<std::size_t>(1, flux.size()));
    double spread = 0.0;
    for (float value : flux) spread += (value - mean) * (value - mean);
    spread = std::sqrt(spread / static_cast<double>(std::max<std::size_t>(1, flux.size())));
    std::vector<float> values(flux.size(), 0.0f);
    if (spread > 0.0)
        for (std::size_t i = 0; i < flux.size(); ++i) values[i] = static_cast<float>((flux[i] - mean) / spread);
    return values;
}

} // namespace

std::vector<float> beatEnvelope(const std::vector<float>& flux, const std::vector<TranscribedNote>& notes,
                                double stepSeconds, const BeatEnvelopeSettings& settings) {
    std::vector<float> envelope = standardised(flux);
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
