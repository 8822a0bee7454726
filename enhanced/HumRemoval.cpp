/*
 * Takes mains hum out of a note list by asking cheap questions first. removeHum turns its times
 * into steps, then tests a note's key against the hum frequencies, its span against the whole
 * recording and, if its key sounds steadily, the way the note begins. The strengths hold lowestKey
 * at index 0, so a note's key is shifted by lowestKey before they are read.
 */
#include "enhanced/HumRemoval.h"

#include <algorithm>
#include <cmath>

#include "core/Transcription.h"
#include "enhanced/SmallMath.h"

namespace {

// Either tolerance is enough. C2 at 65.4 Hz lies about 150 cents above 60 Hz, past the default 60
// cents, but 5.4 Hz away and so within the 6 Hz.
bool atHumFrequency(int key, const HumSettings& settings) {
    const double frequency = keyFrequency(key);
    for (const double mains : settings.mainsHz)
        for (int harmonic = 1; harmonic <= settings.harmonics; ++harmonic)
            if (std::fabs(1200.0 * std::log2(frequency / (mains * harmonic))) <= settings.toleranceCents ||
                std::fabs(frequency - mains * harmonic) <= settings.toleranceHz)
                return true;
    return false;
}

} // namespace

std::uint32_t foundSteps(const KeyMatrix<ShortFloat>& strengths, std::size_t key) {
    std::uint32_t found = 0;
    for (std::uint32_t step = 0; step < strengths.steps(); ++step) found += fromShortFloat(strengths.at(step, key)) > 0.0f;
    return found;
}

// The count is compared with a share of the steps as a product, so there is no division; a matrix
// without steps passes as 0 >= 0.
bool pitchIsSteady(const KeyMatrix<ShortFloat>& strengths, std::size_t key, double share) {
    return foundSteps(strengths, key) >= share * strengths.steps();
}

void removeHum(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey, double stepSeconds,
               const HumSettings& settings) {
    const std::uint32_t steps = strengths.steps();
    if (steps == 0 || stepSeconds <= 0) return;
    const double edgeSteps = settings.edgeSeconds / stepSeconds;
    // A key below lowestKey wraps to a huge index in the cast, so the range is tested before the
    // strengths are read.
    const auto isSteady = [&](int key) {
        const auto k = static_cast<std::size_t>(key - lowestKey);
        return key >= lowestKey && k < strengths.keys() && pitchIsSteady(strengths, k, settings.steadyShare);
    };
    const auto toSteps = [&](double seconds) { return static_cast<std::uint32_t>(std::lround(seconds / stepSeconds)); };
    // At least one step, so that the peak in rises reads the note's first step even where steps
    // are longer than riseSeconds.
    const std::uint32_t riseSteps = std::max(1u, toSteps(settings.riseSeconds));
    const std::uint32_t beforeSteps = toSteps(settings.beforeSeconds);
    const std::uint32_t gapSteps = toSteps(settings.gapSeconds);
    std::vector<float> before;
    // Reads the strengths without a range test of its own: isHum calls it after isSteady has found
    // the key within the matrix.
    const auto rises = [&](const TrackedNote& note) {
        const auto k = static_cast<std::size_t>(note.key - lowestKey);
        const std::uint32_t first = std::min(note.firstStep, steps - 1);
        // Also keeps first - gapSteps below from wrapping under zero.
        if (first < gapSteps + 1) return true; // nothing heard before it
        before.clear();
        // With steps of 0.02 s and the default times, a note at step 100 has its steps 100 to 104
        // compared with steps 70 to 89. Steps where the pitch was not found are left out of the
        // median.
        for (std::uint32_t step = first > beforeSteps ? first - beforeSteps : 0; step < first - gapSteps; ++step)
            if (const float strength = fromShortFloat(strengths.at(step, k)); strength > 0.0f) before.push_back(strength);
        float peak = 0.0f;
        for (std::uint32_t step = first; step < std::min(steps, first + riseSteps); ++step)
            peak = std::max(peak, fromShortFloat(strengths.at(step, k)));
        const float level = medianOf(before, 0.0f);
        return !(level > 0.0f) || peak > settings.riseRatio * level;
    };
    const auto isHum = [&](const TrackedNote& note) {
        const bool fromTheStart = note.onsetStep <= edgeSteps;
        // lastStep is itself a sounding step, so the note ends at lastStep + 1.
        const bool toTheEnd = note.lastStep + 1 + edgeSteps >= steps;
        // No onset of its own: the note model heard the key sound, not begin.
        const bool unstruck = !(note.onsetProbability > 0.0f);
        if (!atHumFrequency(note.key, settings)) return false;
        if (fromTheStart && toTheEnd) return true;
        if (!isSteady(note.key)) return false;
        return fromTheStart || unstruck || !rises(note);
    };
    notes.erase(std::remove_if(notes.begin(), notes.end(), isHum), notes.end());
}
