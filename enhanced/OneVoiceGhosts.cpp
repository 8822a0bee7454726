#include "enhanced/OneVoiceGhosts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// How many pitch classes sound at each note's probe step (its first step
// and probeSteps): one sweep over the steps, a count per class.
std::vector<int> classesAtProbes(const std::vector<TrackedNote>& notes, std::uint32_t probeSteps) {
    std::uint32_t steps = 0;
    for (const TrackedNote& note : notes) steps = std::max(steps, std::max(note.firstStep, note.lastStep) + 2);
    // Notes of each class at each step (step x class): where the counts
    // change, then summed along the steps.
    std::vector<int> sounding(static_cast<std::size_t>(steps) * 12, 0);
    for (const TrackedNote& note : notes) {
        const auto pitchClass = static_cast<std::size_t>(((note.key % 12) + 12) % 12);
        sounding[std::size_t{note.firstStep} * 12 + pitchClass] += 1;
        sounding[(std::size_t{note.lastStep} + 1) * 12 + pitchClass] -= 1;
    }
    for (std::size_t cell = 12; cell < sounding.size(); ++cell) sounding[cell] += sounding[cell - 12];
    std::vector<int> classes;
    classes.reserve(notes.size());
    for (const TrackedNote& note : notes) {
        const std::size_t probe = std::size_t{note.firstStep} + probeSteps;
        int count = 0;
        if (probe < steps)
            for (std::size_t pitchClass = 0; pitchClass < 12; ++pitchClass) count += sounding[probe * 12 + pitchClass] > 0;
        classes.push_back(count);
    }
    return classes;
}

// The classes sounding at each note's probe step, in ascending order.
std::vector<int> sortedClasses(const std::vector<TrackedNote>& notes, double stepSeconds, const OneVoiceSettings& settings) {
    const auto probeSteps = static_cast<std::uint32_t>(std::lround(settings.probeSeconds / stepSeconds));
    std::vector<int> classes = classesAtProbes(notes, probeSteps);
    std::sort(classes.begin(), classes.end());
    return classes;
}

// Whether at least share of the notes sound alone: the share's quantile of
// the sorted counts is at most one class.
bool soundAlone(const std::vector<int>& sortedClasses, double share) {
    if (sortedClasses.empty()) return false;
    const auto quantile = static_cast<std::size_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(sortedClasses.size() - 1));
    return sortedClasses[quantile] <= 1;
}

bool areGhostKeys(int oneKey, int otherKey, bool anyDistance, const OneVoiceSettings& settings) {
    const int distance = std::abs(oneKey - otherKey);
    if (anyDistance) return distance > 0;
    return std::find(std::begin(settings.ghostKeys), std::end(settings.ghostKeys), distance) != std::end(settings.ghostKeys);
}

} // namespace

bool isMelodyAlone(const std::vector<TrackedNote>& notes, double stepSeconds, const OneVoiceSettings& settings) {
    return stepSeconds > 0 && soundAlone(sortedClasses(notes, stepSeconds, settings), settings.soleShare);
}

void dropOneVoiceGhosts(std::vector<TrackedNote>& notes, double stepSeconds, const OneVoiceSettings& settings) {
    if (stepSeconds <= 0) return;
    const double reachSteps = std::round(settings.reachSeconds / stepSeconds);
    const std::vector<int> classes = sortedClasses(notes, stepSeconds, settings);
    if (!soundAlone(classes, settings.aloneShare)) return;
    const bool melody = soundAlone(classes, settings.soleShare);
    const std::vector<std::size_t> byOnset = indicesByOnset(notes);
    std::vector<bool> keep(notes.size(), true);
    for (std::size_t i = 0; i < byOnset.size(); ++i)
        for (std::size_t j = i + 1; j < byOnset.size(); ++j) {
            const TrackedNote& one = notes[byOnset[i]];
            const TrackedNote& other = notes[byOnset[j]];
            if (other.onsetStep - one.onsetStep > reachSteps) break;
            if (!areGhostKeys(one.key, other.key, melody, settings)) continue;
            if (one.soundingMean < other.soundingMean) keep[byOnset[i]] = false;
            if (other.soundingMean < one.soundingMean) keep[byOnset[j]] = false;
        }
    keepMarked(notes, keep);
}
