#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhanced/KeyTracks.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/TrackedNote.h"

// What the verdicts on found notes share in reading the tracks.

// The notes of each of keys keys from lowestKey (indices into the notes).
inline std::vector<std::vector<std::size_t>> notesOfKeys(const std::vector<TrackedNote>& notes, int lowestKey,
                                                         std::size_t keys) {
    std::vector<std::vector<std::size_t>> ofKey(keys);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const int key = notes[i].key - lowestKey;
        if (key >= 0 && static_cast<std::size_t>(key) < keys) ofKey[static_cast<std::size_t>(key)].push_back(i);
    }
    return ofKey;
}

// The keys and steps every one of the tracks and the probabilities holds.
inline std::size_t commonKeys(const KeyTracks& tracks, const NoteProbabilities& probabilities) {
    return std::min({tracks.strengths.keys(), tracks.presences.keys(), tracks.rises.keys(), probabilities.keys()});
}

inline std::uint32_t commonSteps(const KeyTracks& tracks, const NoteProbabilities& probabilities) {
    return std::min({tracks.strengths.steps(), tracks.presences.steps(), tracks.rises.steps(), probabilities.steps()});
}

// log10 of a against b, within ±4; scale is too small to tell from nothing.
inline float logRatio(double a, double b, double scale) {
    return static_cast<float>(std::clamp(std::log10((a + scale) / (b + scale)), -4.0, 4.0));
}
