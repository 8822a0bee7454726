#include "enhanced/BassOctaves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

constexpr int octave = 12;

double meanSounding(const NoteProbabilities& probabilities, std::size_t key, const TrackedNote& note) {
    const std::uint32_t end = std::min(note.lastStep + 1, probabilities.steps());
    if (note.firstStep >= end) return 0.0;
    double sum = 0.0;
    for (std::uint32_t step = note.firstStep; step < end; ++step) sum += probabilities.sounding(step, key);
    return sum / (end - note.firstStep);
}

bool isSteady(const KeyMatrix<ShortFloat>& strengths, std::size_t key, double share) {
    std::uint32_t found = 0;
    for (std::uint32_t step = 0; step < strengths.steps(); ++step) found += fromShortFloat(strengths.at(step, key)) > 0.0f;
    return found >= share * strengths.steps();
}

} // namespace

void lowerBassOctaves(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                      const NoteProbabilities& probabilities, int lowestKey, const BassOctaveSettings& settings) {
    const std::size_t keys = std::min(probabilities.keys(), strengths.keys());
    std::vector<std::vector<const TrackedNote*>> ofKey(keys);
    for (const TrackedNote& note : notes)
        if (note.key >= lowestKey && static_cast<std::size_t>(note.key - lowestKey) < keys)
            ofKey[static_cast<std::size_t>(note.key - lowestKey)].push_back(&note);
    // Whether a key's pitch is steady, worked out once a key.
    std::vector<std::optional<bool>> steady(keys);
    std::vector<int> lowered(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const TrackedNote& note = notes[i];
        lowered[i] = note.key;
        const int below = note.key - octave - lowestKey;
        if (note.key >= settings.highestKey || below < 0 || static_cast<std::size_t>(below) + octave >= keys) continue;
        const auto at = static_cast<std::size_t>(below);
        const double belowSounding = meanSounding(probabilities, at, note);
        if (belowSounding < settings.leastBelowSounding ||
            belowSounding < settings.leastBelowShare * meanSounding(probabilities, at + octave, note))
            continue;
        if (!steady[at]) steady[at] = isSteady(strengths, at, settings.steadyShare);
        if (*steady[at]) continue;
        const bool overlapped = std::any_of(ofKey[at].begin(), ofKey[at].end(), [&](const TrackedNote* other) {
            return other->firstStep <= note.lastStep && other->lastStep >= note.firstStep;
        });
        if (!overlapped) lowered[i] = note.key - octave;
    }
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].key = lowered[i];
    std::stable_sort(notes.begin(), notes.end(), [](const TrackedNote& a, const TrackedNote& b) {
        return a.key != b.key ? a.key < b.key : a.firstStep < b.firstStep;
    });
}
