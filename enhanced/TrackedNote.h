#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

// A note found in the key tracks, in analysis steps.
struct TrackedNote {
    int key = 0;
    double onsetStep = 0.0;      // where it begins, in steps (may be fractional)
    std::uint32_t firstStep = 0; // the first step it was found in
    std::uint32_t lastStep = 0;  // its last sounding step
    float peak = 0.0f;           // largest strength
    std::uint32_t foundSteps = 0; // steps in which the estimator found the key's pitch
    // The note model's probabilities: the onset it began at, the largest
    // and the mean sounding while it lasts.
    float onsetProbability = 0.0f;
    float soundingPeak = 0.0f;
    float soundingMean = 0.0f;
};

// The notes' indices in the order they begin (notes beginning together in
// their order in notes).
inline std::vector<std::size_t> indicesByOnset(const std::vector<TrackedNote>& notes) {
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].onsetStep < notes[b].onsetStep; });
    return order;
}

// Sorts notes by key, and each key's by their first step (the order the
// decoder leaves them in).
inline void sortByKeyAndStep(std::vector<TrackedNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const TrackedNote& a, const TrackedNote& b) {
        return a.key != b.key ? a.key < b.key : a.firstStep < b.firstStep;
    });
}

// Keeps the notes marked in keep (one mark a note), in their order.
inline void keepMarked(std::vector<TrackedNote>& notes, const std::vector<bool>& keep) {
    std::vector<TrackedNote> kept;
    kept.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (keep[i]) kept.push_back(notes[i]);
    notes = std::move(kept);
}
