/*
 * Drops the weaker of two notes begun together at one of the ghostKeys distances, but only where
 * the recording passes as one voice. The pitch classes sounding shortly after each note's start
 * are counted first, and a quantile of those counts decides whether anything is touched. The notes
 * are then walked in onset order through an index, so their own order stays as it was. Drops are
 * only marked on the way and carried out in one go at the end, which keeps the indices valid.
 */
#include "enhanced/OneVoiceOctaves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace {

// How many pitch classes sound at each note's probe step (its first step
// and probeSteps): one sweep over the steps, a count per class.
std::vector<int> classesAtProbes(const std::vector<TrackedNote>& notes, std::uint32_t probeSteps) {
    std::uint32_t steps = 0;
    // The 2 leaves a row for the fall at lastStep + 1: a last step of 9 gives 11 rows, 0 to 10,
    // and the fall lands in row 10.
    for (const TrackedNote& note : notes) steps = std::max(steps, std::max(note.firstStep, note.lastStep) + 2);
    // Notes of each class at each step (step x class): where the counts
    // change, then summed along the steps.
    std::vector<int> sounding(static_cast<std::size_t>(steps) * 12, 0);
    for (const TrackedNote& note : notes) {
        const auto pitchClass = static_cast<std::size_t>(((note.key % 12) + 12) % 12);
        sounding[std::size_t{note.firstStep} * 12 + pitchClass] += 1;
        sounding[(std::size_t{note.lastStep} + 1) * 12 + pitchClass] -= 1;
    }
    // Each cell adds the one 12 before it, the same class a step earlier.
    for (std::size_t cell = 12; cell < sounding.size(); ++cell) sounding[cell] += sounding[cell - 12];
    std::vector<int> classes;
    classes.reserve(notes.size());
    for (const TrackedNote& note : notes) {
        const std::size_t probe = std::size_t{note.firstStep} + probeSteps;
        int count = 0;
        // A probe past the last row counts 0 classes, which passes as sounding alone.
        if (probe < steps)
            for (std::size_t pitchClass = 0; pitchClass < 12; ++pitchClass) count += sounding[probe * 12 + pitchClass] > 0;
        classes.push_back(count);
    }
    return classes;
}

bool isOneVoice(const std::vector<TrackedNote>& notes, std::uint32_t probeSteps, double aloneShare) {
    // Without notes, size() - 1 below would wrap round.
    if (notes.empty()) return false;
    std::vector<int> classes = classesAtProbes(notes, probeSteps);
    // The share's quantile of the counts is at most one class.
    const auto quantile = static_cast<std::size_t>(aloneShare * static_cast<double>(classes.size() - 1));
    // With 11 notes and a share of 0.4 the quantile is index 4, so at least five notes must count
    // at most one class. Only that element needs its sorted place.
    std::nth_element(classes.begin(), classes.begin() + static_cast<std::ptrdiff_t>(quantile), classes.end());
    return classes[quantile] <= 1;
}

bool areGhostKeys(int oneKey, int otherKey, const OneVoiceSettings& settings) {
    const int distance = std::abs(oneKey - otherKey);
    return std::find(std::begin(settings.ghostKeys), std::end(settings.ghostKeys), distance) != std::end(settings.ghostKeys);
}

} // namespace

void dropOneVoiceOctaves(std::vector<TrackedNote>& notes, double stepSeconds, const OneVoiceSettings& settings) {
    if (stepSeconds <= 0) return;
    const auto probeSteps = static_cast<std::uint32_t>(std::lround(settings.probeSeconds / stepSeconds));
    const double reachSteps = std::round(settings.reachSeconds / stepSeconds);
    if (!isOneVoice(notes, probeSteps, settings.aloneShare)) return;
    std::vector<std::size_t> byOnset(notes.size());
    std::iota(byOnset.begin(), byOnset.end(), 0);
    std::sort(byOnset.begin(), byOnset.end(),
              [&](std::size_t a, std::size_t b) { return notes[a].onsetStep < notes[b].onsetStep; });
    std::vector<bool> keep(notes.size(), true);
    for (std::size_t i = 0; i < byOnset.size(); ++i)
        for (std::size_t j = i + 1; j < byOnset.size(); ++j) {
            const TrackedNote& one = notes[byOnset[i]];
            const TrackedNote& other = notes[byOnset[j]];
            // Onsets ascend along byOnset, so no later note can be within reach either.
            if (other.onsetStep - one.onsetStep > reachSteps) break;
            if (!areGhostKeys(one.key, other.key, settings)) continue;
            // Equal means keep both notes. A note already marked is still compared and can mark
            // others.
            if (one.soundingMean < other.soundingMean) keep[byOnset[i]] = false;
            if (other.soundingMean < one.soundingMean) keep[byOnset[j]] = false;
        }
    keepMarked(notes, keep);
}
