#include "score/Quantisation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

constexpr std::int64_t sixteenth = unitsPerBeat / 4;
constexpr std::int64_t tripletEighth = unitsPerBeat / 3;

// Grid units from beat 0 of a time, not yet on the grid.
double rawUnits(double seconds, const BeatClock& clock) {
    return clock.beatAt(seconds) * unitsPerBeat;
}

// The point of a grid (step units) nearest to seconds in real time.
std::int64_t nearestOnGrid(double seconds, const BeatClock& clock, std::int64_t step, double& error) {
    const double units = rawUnits(seconds, clock);
    const auto below = static_cast<std::int64_t>(std::floor(units / static_cast<double>(step))) * step;
    std::int64_t best = below;
    error = -1;
    for (const std::int64_t point : {below, below + step}) {
        const double off = std::fabs(clock.secondsAt(static_cast<double>(point) / unitsPerBeat) - seconds);
        if (error < 0 || off < error) error = off, best = point;
    }
    return best;
}

std::int64_t beatOf(double units) {
    return static_cast<std::int64_t>(std::floor(units / unitsPerBeat));
}

// The beats whose points fit the eighth-triplet grid clearly better than the
// sixteenth grid (squared error in real time).
std::set<std::int64_t> tripletBeats(const std::vector<double>& times, const BeatClock& clock,
                                    const QuantisationSettings& settings) {
    std::map<std::int64_t, std::pair<double, double>> errors; // beat: (sixteenths, triplets)
    for (double seconds : times) {
        double duple = 0, triple = 0;
        nearestOnGrid(seconds, clock, sixteenth, duple);
        nearestOnGrid(seconds, clock, tripletEighth, triple);
        auto& beat = errors[beatOf(rawUnits(seconds, clock) + 0.5)];
        beat.first += duple * duple;
        beat.second += triple * triple;
    }
    std::set<std::int64_t> beats;
    for (const auto& [beat, error] : errors)
        if (error.second < settings.tripletPreference * error.first) beats.insert(beat);
    return beats;
}

} // namespace

QuantisedNotes quantise(const std::vector<TranscribedNote>& notes, const BeatClock& clock, const Meter& meter,
                        const QuantisationSettings& settings) {
    std::vector<double> times;
    for (const TranscribedNote& note : notes) times.push_back(note.startSeconds);
    const std::set<std::int64_t> triplets = tripletBeats(times, clock, settings);
    const auto snap = [&](double seconds) {
        double error = 0;
        const double units = rawUnits(seconds, clock);
        const bool triplet = triplets.count(beatOf(units + 0.5)) > 0;
        return nearestOnGrid(seconds, clock, triplet ? tripletEighth : sixteenth, error);
    };
    std::vector<std::int64_t> starts;
    for (const TranscribedNote& note : notes) starts.push_back(snap(note.startSeconds));
    const std::int64_t origin = static_cast<std::int64_t>(meter.firstDownbeat) * unitsPerBeat;
    QuantisedNotes result;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::int64_t start = starts[i];
        std::int64_t end = std::max(start + sixteenth, snap(notes[i].endSeconds));
        // A note that ends near the next onset of its voice (a note within
        // an octave) lasts until it: written values run from one note to the
        // next, played ones a little less.
        std::int64_t next = -1;
        for (std::size_t j = 0; j < notes.size(); ++j)
            if (starts[j] > start && std::abs(notes[j].key - notes[i].key) <= settings.voiceSemitones &&
                (next < 0 || starts[j] < next))
                next = starts[j];
        if (next >= 0) {
            const double gapBeats = clock.beatAt(notes[i].endSeconds) - static_cast<double>(next) / unitsPerBeat;
            if (std::fabs(gapBeats) <= settings.legatoBeats) end = next;
        }
        // An end inside a beat of the other grid moves to that grid.
        const std::int64_t endBeat = beatOf(static_cast<double>(end));
        const std::int64_t step = triplets.count(endBeat) ? tripletEighth : sixteenth;
        end = static_cast<std::int64_t>(std::floor(static_cast<double>(end) / static_cast<double>(step) + 0.5)) * step;
        if (end <= start) end = start + step;
        result.notes.push_back({notes[i].key, start - origin, end - start});
    }
    std::stable_sort(result.notes.begin(), result.notes.end(), [](const ScoreNote& a, const ScoreNote& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
    for (std::int64_t beat : triplets) result.tripletBeats.push_back(beat - meter.firstDownbeat);
    return result;
}
