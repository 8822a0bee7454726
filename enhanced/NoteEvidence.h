#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhanced/KeyTracks.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/ShortFloat.h"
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

inline bool inKeys(int key, std::size_t keys) { return key >= 0 && static_cast<std::size_t>(key) < keys; }

// Whether a note of key (ofKey as notesOfKeys gives it) sounds at step.
inline bool keySoundsAt(const std::vector<TrackedNote>& notes, const std::vector<std::vector<std::size_t>>& ofKey, int key,
                        std::uint32_t step) {
    if (!inKeys(key, ofKey.size())) return false;
    const auto& of = ofKey[static_cast<std::size_t>(key)];
    return std::any_of(of.begin(), of.end(), [&](std::size_t i) { return notes[i].firstStep <= step && step <= notes[i].lastStep; });
}

// The mean of a key's values from step first to before end (0 where none is).
inline double meanOver(const KeyMatrix<ShortFloat>& matrix, std::size_t key, std::uint32_t first, std::uint32_t end) {
    if (first >= end) return 0.0;
    double sum = 0.0;
    for (std::uint32_t step = first; step < end; ++step) sum += fromShortFloat(matrix.at(step, key));
    return sum / static_cast<double>(end - first);
}

// The most notes sounding together a verdict tells apart (a four-part chord
// with its doublings; more is a crowd).
inline constexpr std::uint32_t mostCompany = 8;

// What sounds at each of steps steps: how many notes, the loudest's peak.
struct Company {
    std::vector<std::uint32_t> notes;
    std::vector<float> loudest;
};

inline Company companyOf(const std::vector<TrackedNote>& notes, std::uint32_t steps) {
    Company company{std::vector<std::uint32_t>(steps, 0), std::vector<float>(steps, 0.0f)};
    for (const TrackedNote& note : notes)
        for (std::uint32_t step = note.firstStep; step <= note.lastStep && step < steps; ++step) {
            ++company.notes[step];
            company.loudest[step] = std::max(company.loudest[step], note.peak);
        }
    return company;
}
