#include <algorithm>
#include <cstdlib>
#include <limits>

#include "analysis/PitchAnalyzer.h"
#include "midi/MidiWriter.h"
#include "midi/NoteTable.h"
#include "wave/WaveFile.h"

namespace {

// Note values in ticks at 20 ticks per quarter note.
constexpr double wholeNote = 80.0;
constexpr double halfNote = 40.0;
constexpr double quarterNote = 20.0;
constexpr double noNote = 0.0;

// r - tol < s < r + tol, with a lower bound that may fall below zero.
bool within(std::int64_t span, std::int64_t reference, std::int64_t tolerance) {
    return reference - tolerance < span && span < reference + tolerance;
}

// The value whose reference is strictly nearest to span; a shared smallest
// distance gives no note. References that give the same value compete all
// the same.
double nearestValue(std::int64_t span, std::initializer_list<std::pair<std::int64_t, double>> references) {
    double best = noNote;
    std::int64_t bestDistance = -1;
    bool shared = false;
    for (const auto& [reference, value] : references) {
        const std::int64_t distance = std::llabs(span - reference);
        if (bestDistance < 0 || distance < bestDistance) {
            best = value;
            bestDistance = distance;
            shared = false;
        } else if (distance == bestDistance) {
            shared = true;
        }
    }
    return shared ? noNote : best;
}

// A tone ending between two onsets: whole, half or quarter by the windows
// around L, L/2 and L/4, else by the nearest of them.
double valueBetweenOnsets(std::int64_t span, std::int64_t longest, std::int64_t tolerance) {
    if (within(span, longest, tolerance)) return wholeNote;
    if (within(span, longest / 2, tolerance)) return halfNote;
    if (within(span, longest / 4, tolerance)) return quarterNote;
    return nearestValue(span, {{longest, wholeNote}, {longest / 2, halfNote}, {longest / 4, quarterNote}});
}

// A tone ending after the last onset, whose span is cut by the end of the
// recording: whole only for the longest span itself.
double valueAfterLastOnset(std::int64_t span, std::int64_t longest, std::int64_t tolerance) {
    if (span == longest) return wholeNote;
    if (within(span, longest / 2, tolerance)) return halfNote;
    if (within(span, longest / 4, tolerance)) return quarterNote;
    if (within(span, longest / 8, tolerance)) return quarterNote;
    return nearestValue(span, {{longest, wholeNote},
                               {longest / 2, halfNote},
                               {longest / 4, quarterNote},
                               {longest / 8, quarterNote}});
}

} // namespace

void MidiWriter::buildScore(const PitchAnalyzer& analyzer, const WaveFile& wave) {
    for (std::vector<double>& row : score) row.assign(analyzer.toneCount, 0.0);
    noteCount = 0;

    const std::uint32_t onsetCount = analyzer.onsetCount;
    const std::vector<std::uint32_t>& onsets = analyzer.onsets;
    noteSpans.assign(onsetCount, 0);
    std::uint32_t longest = 0;
    for (std::uint32_t i = 0; i < onsetCount; ++i) {
        noteSpans[i] = (i + 1 < onsetCount ? onsets[i + 1] : wave.sampleCount) - onsets[i];
        longest = std::max(longest, noteSpans[i]);
    }
    const std::int64_t tolerance = wave.sampleRate / 10;
    const auto onsetsEnd = onsets.begin() + onsetCount;

    for (std::uint32_t j = 0; j < analyzer.toneCount; ++j) {
        const double end = analyzer.toneEvents[PitchAnalyzer::endRow][j];
        // The interval (onsets[k], next) that holds end: k is the last onset below it.
        const auto after = std::upper_bound(onsets.begin(), onsetsEnd, end,
                                            [](double e, std::uint32_t onset) { return e <= onset; });
        if (after == onsets.begin()) continue;
        const auto k = static_cast<std::uint32_t>(after - onsets.begin() - 1);
        double value = noNote;
        if (k + 1 < onsetCount) {
            if (end < static_cast<double>(onsets[k + 1]))
                value = valueBetweenOnsets(noteSpans[k], longest, tolerance);
        } else if (end < static_cast<double>(wave.sampleCount)) {
            value = valueAfterLastOnset(noteSpans[k], longest, tolerance);
        }
        if (value == noNote) continue;
        score[noteRow][noteCount] = analyzer.toneEvents[PitchAnalyzer::frequencyRow][j];
        score[deltaRow][noteCount] = 0.0;
        score[durationRow][noteCount] = value;
        score[onsetIndexRow][noteCount] = static_cast<double>(k);
        score[peakRow][noteCount] = analyzer.toneEvents[PitchAnalyzer::peakRow][j];
        ++noteCount;
    }

    // A frequency between the rows of the key table is no key. Kept in hertz
    // it could pass for one (56.6 Hz would sound as key 56), so it becomes
    // NaN, which is never written and neighbours no key.
    scoreFrequencies.assign(score[noteRow].begin(), score[noteRow].begin() + noteCount);
    for (std::uint32_t c = 0; c < noteCount; ++c) {
        const std::optional<int> key = tableKey(score[noteRow][c]);
        score[noteRow][c] = key ? static_cast<double>(*key) : std::numeric_limits<double>::quiet_NaN();
    }
}
