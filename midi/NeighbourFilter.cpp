#include <algorithm>
#include <cmath>
#include <utility>

#include "midi/MidiWriter.h"

namespace {

using Row = std::vector<double>;

// Index of the first column of every onset group: a maximal run of
// consecutive columns with equal onsetIndex.
std::vector<std::uint32_t> groupStarts(const Row& onsetIndex, std::uint32_t noteCount) {
    std::vector<std::uint32_t> starts;
    for (std::uint32_t c = 0; c < noteCount; ++c)
        if (c == 0 || onsetIndex[c] != onsetIndex[c - 1]) starts.push_back(c);
    return starts;
}

// Loudness of each column's key within its group [first, last): the largest
// peak among the group's columns of that key, never below 0.
std::vector<double> keyLoudness(const Row& note, const Row& peak, std::uint32_t first, std::uint32_t last) {
    std::vector<double> loudness(last - first, 0.0);
    for (std::uint32_t c = first; c < last; ++c)
        for (std::uint32_t t = first; t < last; ++t)
            if (note[t] == note[c] && peak[t] > loudness[c - first]) loudness[c - first] = peak[t];
    return loudness;
}

bool areNeighbours(double key, double other) {
    return other == key + 1.0 || other == key - 1.0 || other == key + 2.0 || other == key - 2.0;
}

// Calls drop(key, onsetIndex) for every decision: each ordered pair (c, g)
// of neighbouring columns of one group drops the key of the quieter one, so
// every pair is decided twice and the loser is named twice.
template <typename Drop>
void forEachDropDecision(const std::array<Row, 5>& score, std::uint32_t noteCount, Drop drop) {
    const Row& note = score[MidiWriter::noteRow];
    const Row& onsetIndex = score[MidiWriter::onsetIndexRow];
    const std::vector<std::uint32_t> starts = groupStarts(onsetIndex, noteCount);
    for (std::size_t group = 0; group < starts.size(); ++group) {
        const std::uint32_t first = starts[group];
        const std::uint32_t last = group + 1 < starts.size() ? starts[group + 1] : noteCount;
        const std::vector<double> loudness = keyLoudness(note, score[MidiWriter::peakRow], first, last);
        for (std::uint32_t c = first; c < last; ++c) {
            for (std::uint32_t g = first; g < last; ++g) {
                if (!areNeighbours(note[c], note[g])) continue;
                const double a = loudness[c - first];
                const double b = loudness[g - first];
                if (a > b) drop(note[g], onsetIndex[g]);
                if (b > a) drop(note[c], onsetIndex[c]);
            }
        }
    }
}

} // namespace

void MidiWriter::filterNeighbours() {
    std::size_t decisions = 0;
    forEachDropDecision(score, noteCount, [&](double, double) { ++decisions; });
    for (Row& row : droppedNotes) row.assign(decisions, 0.0);
    std::size_t filled = 0;
    forEachDropDecision(score, noteCount, [&](double key, double onset) {
        droppedNotes[droppedKeyRow][filled] = key;
        droppedNotes[droppedOnsetRow][filled] = onset;
        ++filled;
    });

    // A column goes when its (key, onsetIndex) was dropped anywhere; a sorted
    // copy of the drops keeps this lookup fast for long scores. Drops never
    // hold NaN (a NaN key has no neighbour), so ordering by < is sound.
    std::vector<std::pair<double, double>> drops(decisions);
    for (std::size_t i = 0; i < decisions; ++i)
        drops[i] = {droppedNotes[droppedKeyRow][i], droppedNotes[droppedOnsetRow][i]};
    std::sort(drops.begin(), drops.end());
    const auto isDropped = [&](std::uint32_t c) {
        const double key = score[noteRow][c];
        return !std::isnan(key) && std::binary_search(drops.begin(), drops.end(),
                                                      std::make_pair(key, score[onsetIndexRow][c]));
    };

    std::uint32_t survivors = 0;
    for (std::uint32_t c = 0; c < noteCount; ++c)
        if (!isDropped(c)) ++survivors;
    for (std::size_t row = 0; row < events.size(); ++row) events[row].assign(survivors, 0.0);
    eventColumns.assign(survivors, 0);
    eventCount = 0;
    for (std::uint32_t c = 0; c < noteCount; ++c) {
        if (isDropped(c)) continue;
        for (std::size_t row = 0; row < events.size(); ++row) events[row][eventCount] = score[row][c];
        eventColumns[eventCount] = c;
        ++eventCount;
    }
}
