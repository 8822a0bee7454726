/*
 * Builds a score along one of two paths: classic notes only have their ticks rescaled to grid
 * units, others are quantised on a clock made from the tracked beats. The key is estimated last on
 * both paths, since it reads the finished score.notes.
 */
#include "score/ScoreBuilding.h"

#include <algorithm>
#include <cmath>

#include "score/BeatClock.h"
#include "score/KeyEstimation.h"
#include "score/Quantisation.h"

namespace {

// MIDI ticks to grid units, from the first note's tick.
std::vector<ScoreNote> fromTicks(const std::vector<TranscribedNote>& notes, std::uint16_t division) {
    std::vector<ScoreNote> score;
    if (notes.empty() || division == 0) return score;
    std::uint32_t first = notes.front().startTick;
    // The first note in the list need not be the earliest; the true minimum keeps the unsigned
    // subtraction below from wrapping.
    for (const TranscribedNote& note : notes) first = std::min(first, note.startTick);
    const auto units = [&](double ticks) {
        // At 20 ticks a quarter, 10 ticks give 10 * 12 / 20 = 6 units, an eighth note.
        return static_cast<std::int64_t>(std::llround(ticks * unitsPerBeat / division));
    };
    for (const TranscribedNote& note : notes)
        score.push_back({note.key, units(note.startTick - first), std::max<std::int64_t>(3, units(note.durationTicks))});
    // Stable, so notes that start together keep the transcription's order.
    std::stable_sort(score.begin(), score.end(), [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
    return score;
}

} // namespace

Score buildScore(const Transcription& transcription, const std::string& title) {
    Score score;
    score.title = title;
    // This path leaves the meter and tempo at Score's defaults, 4/4 and 120.
    if (transcription.method == AnalysisMethod::classic) {
        score.notes = fromTicks(transcription.notes, transcription.midi.division);
    } else {
        score.meter = transcription.meter;
        // The tempo is 0 when beat tracking got too short an envelope.
        score.beatsPerMinute = transcription.beats.beatsPerMinute > 0 ? transcription.beats.beatsPerMinute : 120.0;
        const BeatClock clock(transcription.beats);
        QuantisedNotes quantised = quantise(transcription.notes, clock, transcription.meter);
        score.notes = std::move(quantised.notes);
        score.tripletBeats = std::move(quantised.tripletBeats);
    }
    estimateKey(score);
    return score;
}
