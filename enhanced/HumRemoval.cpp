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

void removeHum(std::vector<TrackedNote>& notes, std::uint32_t steps, double stepSeconds, const HumSettings& settings) {
    if (steps == 0 || stepSeconds <= 0) return;
    const double edgeSteps = settings.edgeSeconds / stepSeconds;
    const auto isHum = [&](const TrackedNote& note) {
        const bool fromTheStart = note.onsetStep <= edgeSteps;
        const bool toTheEnd = note.lastStep + 1 + edgeSteps >= steps;
        return fromTheStart && toTheEnd && atHumFrequency(note.key, settings);
    };
    notes.erase(std::remove_if(notes.begin(), notes.end(), isHum), notes.end());
}
