#include "enhanced/HumRemoval.h"

#include <algorithm>
#include <cmath>

#include "core/Transcription.h"

namespace {

bool atHumFrequency(int key, const HumSettings& settings) {
    const double frequency = keyFrequency(key);
    for (const double mains : settings.mainsHz)
        for (int harmonic = 1; harmonic <= settings.harmonics; ++harmonic)
            if (std::fabs(1200.0 * std::log2(frequency / (mains * harmonic))) <= settings.toleranceCents) return true;
    return false;
}

} // namespace

void removeHum(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey, double stepSeconds,
               const HumSettings& settings) {
    const std::uint32_t steps = strengths.steps();
    if (steps == 0 || stepSeconds <= 0) return;
    const double edgeSteps = settings.edgeSeconds / stepSeconds;
    const auto isSteady = [&](int key) {
        const auto k = static_cast<std::size_t>(key - lowestKey);
        if (key < lowestKey || k >= strengths.keys()) return false;
        std::uint32_t found = 0;
        for (std::uint32_t step = 0; step < steps; ++step) found += fromShortFloat(strengths.at(step, k)) > 0.0f;
        return found >= settings.steadyShare * steps;
    };
    const auto isHum = [&](const TrackedNote& note) {
        const bool fromTheStart = note.onsetStep <= edgeSteps;
        const bool toTheEnd = note.lastStep + 1 + edgeSteps >= steps;
        // No onset of its own: the note model heard the key sound, not begin.
        const bool unstruck = !(note.onsetProbability > 0.0f);
        if (!atHumFrequency(note.key, settings)) return false;
        return (fromTheStart && (toTheEnd || isSteady(note.key))) || (unstruck && isSteady(note.key));
    };
    notes.erase(std::remove_if(notes.begin(), notes.end(), isHum), notes.end());
}
