#include <algorithm>
#include <cmath>
#include <utility>

#include "midi/MidiWriter.h"

namespace {

using Row = std::vector<double>;
using Drop = std::pair<double, double>; // key, onsetIndex

// Index of the first column of every onset group: a maximal run of
// consecutive columns with equal onsetIndex.
std::vector<std::uint32_t> groupStarts(const Row& onsetIndex, std::uint32_t noteCount) {
    std::vector<std::uint32_t> starts;
    for (std::uint32_t c = 0; c < noteCount; ++c)
        if (c == 0 || onsetIndex[c] != onsetIndex[c - 1]) starts.push_back(c);
    return starts;
}

// The distinct keys of a group [first, last), ascending, each with its
// loudness: the largest peak among the group's columns of that key, never
// below 0. NaN is no key and has none.
std::vector<std::pair<double, double>> keyLoudness(const Row& note, const Row& peak, std::uint32_t first,
                                                   std::uint32_t last) {
    std::vector<std::pair<double, double>> keys;
    for (std::uint32_t c = first; c < last; ++c)
        if (!std::isnan(note[c])) keys.emplace_back(note[c], peak[c]);
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<double, double>> distinct;
    for (const auto& [key, columnPeak] : keys) {
        if (distinct.empty() || distinct.back().first < key) distinct.emplace_back(key, 0.0);
        if (columnPeak > distinct.back().second) distinct.back().second = columnPeak;
    }
    return distinct;
}

// Adds the drop decisions of one group. Keys a semitone or a whole tone
// apart are neighbours (the other key equal to key ± 1 or ± 2, either way
// round), and of two neighbours the quieter key goes; equally loud ones
// both stay. Every key meets only its four possible neighbours, so a group
// costs a sort, not a comparison of every pair.
void decideGroup(const Row& note, const Row& peak, double onsetIndex, std::uint32_t first, std::uint32_t last,
                 std::vector<Drop>& drops) {
    const std::vector<std::pair<double, double>> keys = keyLoudness(note, peak, first, last);
    const auto loudnessOf = [&](double key) -> const std::pair<double, double>* {
        const auto found = std::lower_bound(keys.begin(), keys.end(), key,
                                            [](const auto& entry, double k) { return entry.first < k; });
        return found != keys.end() && found->first == key ? &*found : nullptr;
    };
    for (const auto& [key, loudness] : keys) {
        for (double step : {1.0, -1.0, 2.0, -2.0}) {
            const std::pair<double, double>* other = loudnessOf(key + step);
            if (!other) continue;
            if (loudness > other->second) drops.emplace_back(other->first, onsetIndex);
            if (other->second > loudness) drops.emplace_back(key, onsetIndex);
        }
    }
}

} // namespace

void MidiWriter::filterNeighbours() {
    const Row& onsetIndex = score[onsetIndexRow];
    const std::vector<std::uint32_t> starts = groupStarts(onsetIndex, noteCount);
    std::vector<Drop> drops;
    for (std::size_t group = 0; group < starts.size(); ++group) {
        const std::uint32_t last = group + 1 < starts.size() ? starts[group + 1] : noteCount;
        decideGroup(score[noteRow], score[peakRow], onsetIndex[starts[group]], starts[group], last, drops);
    }
    // Each (key, onsetIndex) that lost anywhere is kept once, in order.
    std::sort(drops.begin(), drops.end());
    drops.erase(std::unique(drops.begin(), drops.end()), drops.end());
    for (Row& row : droppedNotes) row.assign(drops.size(), 0.0);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        droppedNotes[droppedKeyRow][i] = drops[i].first;
        droppedNotes[droppedOnsetRow][i] = drops[i].second;
    }

    // A column goes when its (key, onsetIndex) was dropped in any group.
    const auto isDropped = [&](std::uint32_t c) {
        const double key = score[noteRow][c];
        return !std::isnan(key) &&
               std::binary_search(drops.begin(), drops.end(), std::make_pair(key, score[onsetIndexRow][c]));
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
