#include "enhanced/UnstruckNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

struct Stretch {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// The stretches where the key sounds on steps no note of it covers.
std::vector<Stretch> soundingStretches(const NoteProbabilities& probabilities, std::size_t key,
                                       const std::vector<bool>& covered, const UnstruckNoteSettings& settings) {
    std::vector<Stretch> stretches;
    const auto steps = static_cast<std::uint32_t>(covered.size());
    std::uint32_t step = 0;
    while (step < steps) {
        if (covered[step] || probabilities.sounding(step, key) < settings.soundingThreshold) {
            ++step;
            continue;
        }
        Stretch stretch{step, step};
        int gap = 0;
        for (++step; step < steps && !covered[step]; ++step) {
            if (probabilities.sounding(step, key) >= settings.soundingThreshold) {
                stretch.last = step;
                gap = 0;
            } else if (++gap > settings.bridgedSteps) {
                break;
            }
        }
        stretches.push_back(stretch);
    }
    return stretches;
}

// Whether the key sounds in at least the steady share of the steps of its
// stretches.
bool isSteady(const std::vector<Stretch>& stretches, const NoteProbabilities& probabilities, std::size_t key,
              std::uint32_t steps, const UnstruckNoteSettings& settings) {
    std::uint32_t sounding = 0;
    for (const Stretch& stretch : stretches)
        for (std::uint32_t step = stretch.first; step <= stretch.last; ++step)
            sounding += probabilities.sounding(step, key) >= settings.soundingThreshold;
    return sounding >= settings.steadyShare * steps;
}

// The onset (sorted onsetSteps) nearest step from earliest steps before it
// to latest after.
std::optional<double> borrowedOnset(const std::vector<double>& onsetSteps, std::uint32_t step, double earliest,
                                    double latest) {
    const double at = step;
    const auto next = std::lower_bound(onsetSteps.begin(), onsetSteps.end(), at);
    std::optional<double> nearest;
    if (next != onsetSteps.end() && *next - at <= latest) nearest = *next;
    if (next != onsetSteps.begin()) {
        const double before = *(next - 1);
        if (at - before <= earliest && (!nearest || at - before < *nearest - at)) nearest = before;
    }
    return nearest;
}

// The note's peak, found steps and sounding over its steps.
void measure(TrackedNote& note, const KeyMatrix<ShortFloat>& strengths, const NoteProbabilities& probabilities,
             std::size_t key) {
    double sounding = 0.0;
    for (std::uint32_t step = note.firstStep; step <= note.lastStep; ++step) {
        const float strength = fromShortFloat(strengths.at(step, key));
        note.peak = std::max(note.peak, strength);
        note.foundSteps += strength > 0.0f;
        const float probability = probabilities.sounding(step, key);
        note.soundingPeak = std::max(note.soundingPeak, probability);
        sounding += probability;
    }
    note.soundingMean = static_cast<float>(sounding / (note.lastStep + 1 - note.firstStep));
}

} // namespace

void addUnstruckNotes(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                      const NoteProbabilities& probabilities, int lowestKey, double stepSeconds,
                      const UnstruckNoteSettings& settings) {
    if (!(stepSeconds > 0)) return;
    const std::uint32_t steps = std::min(probabilities.steps(), strengths.steps());
    const auto shortest = std::max(1L, std::lround(settings.shortestSeconds / stepSeconds));
    const auto keptOfEarlier = static_cast<std::uint32_t>(std::max(1L, std::lround(settings.shortestEarlierSeconds / stepSeconds)));
    const double earliest = settings.earliestSeconds / stepSeconds;
    const double latest = settings.latestSeconds / stepSeconds;
    std::vector<double> onsetSteps;
    std::vector<std::vector<std::size_t>> ofKey(strengths.keys());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        onsetSteps.push_back(notes[i].onsetStep);
        const int key = notes[i].key - lowestKey;
        if (key >= 0 && static_cast<std::size_t>(key) < ofKey.size()) ofKey[static_cast<std::size_t>(key)].push_back(i);
    }
    std::sort(onsetSteps.begin(), onsetSteps.end());
    std::vector<TrackedNote> added;
    std::vector<bool> covered(steps);
    for (std::size_t key = 0; key < ofKey.size(); ++key) {
        std::fill(covered.begin(), covered.end(), false);
        for (const std::size_t i : ofKey[key])
            for (std::uint32_t step = notes[i].firstStep; step <= notes[i].lastStep && step < steps; ++step) covered[step] = true;
        const std::vector<Stretch> stretches = soundingStretches(probabilities, key, covered, settings);
        if (isSteady(stretches, probabilities, key, steps, settings)) continue;
        for (const Stretch& stretch : stretches) {
            if (stretch.last + 1 - stretch.first < shortest ||
                probabilities.meanSounding(key, stretch.first, stretch.last + std::int64_t{1}) < settings.leastMeanSounding)
                continue;
            const std::optional<double> onset = borrowedOnset(onsetSteps, stretch.first, earliest, latest);
            if (!onset) continue;
            TrackedNote note;
            note.key = lowestKey + static_cast<int>(key);
            note.onsetStep = std::max(0.0, *onset);
            note.firstStep = static_cast<std::uint32_t>(std::lround(note.onsetStep));
            for (const std::size_t i : ofKey[key]) {
                TrackedNote& earlier = notes[i];
                if (earlier.firstStep >= stretch.first || earlier.lastStep < note.firstStep) continue;
                if (note.firstStep >= earlier.firstStep + keptOfEarlier) {
                    earlier.lastStep = note.firstStep - 1;
                } else {
                    note.firstStep = earlier.lastStep + 1;
                    note.onsetStep = note.firstStep;
                }
            }
            note.lastStep = stretch.last;
            if (note.firstStep > note.lastStep) continue;
            measure(note, strengths, probabilities, key);
            added.push_back(note);
        }
    }
    notes.insert(notes.end(), added.begin(), added.end());
    sortByKeyAndStep(notes);
}
