#include "score/Quantisation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t sixteenth = unitsPerBeat / 4;
constexpr std::int64_t tripletEighth = unitsPerBeat / 3;

// The grid point nearest to seconds in real time (units from beat 0).
std::int64_t nearestPoint(double seconds, const BeatClock& clock) {
    const double units = clock.beatAt(seconds) * unitsPerBeat;
    std::int64_t best = 0;
    double error = -1.0;
    for (const std::int64_t step : {sixteenth, tripletEighth}) {
        const auto below = static_cast<std::int64_t>(std::floor(units / static_cast<double>(step))) * step;
        for (const std::int64_t point : {below, below + step}) {
            const double off = std::fabs(clock.secondsAt(static_cast<double>(point) / unitsPerBeat) - seconds);
            if (error < 0 || off < error) error = off, best = point;
        }
    }
    return best;
}

} // namespace

std::vector<ScoreNote> quantise(const std::vector<TranscribedNote>& notes, const BeatClock& clock, const Meter& meter,
                                const QuantisationSettings& settings) {
    const std::int64_t origin = static_cast<std::int64_t>(meter.firstDownbeat) * unitsPerBeat;
    std::vector<std::int64_t> starts;
    for (const TranscribedNote& note : notes) starts.push_back(nearestPoint(note.startSeconds, clock));
    std::vector<ScoreNote> score;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::int64_t start = starts[i];
        std::int64_t end = std::max(start + sixteenth, nearestPoint(notes[i].endSeconds, clock));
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
        score.push_back({notes[i].key, start - origin, end - start});
    }
    std::stable_sort(score.begin(), score.end(), [](const ScoreNote& a, const ScoreNote& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
    return score;
}
