#include "score/MeterEstimation.h"

#include <algorithm>
#include <cmath>

namespace {

// How much each beat sounds like a downbeat: the notes that start on it,
// bass notes, long notes and loud notes counting more.
std::vector<double> accents(const BeatGrid& beats, const std::vector<TranscribedNote>& notes,
                            const MeterSettings& settings) {
    const std::vector<double>& times = beats.beatSeconds;
    std::vector<double> accent(times.size(), 0.0);
    const double beatSeconds = beats.beatsPerMinute > 0 ? 60.0 / beats.beatsPerMinute : 0.5;
    for (const TranscribedNote& note : notes) {
        const auto next = std::lower_bound(times.begin(), times.end(), note.startSeconds);
        std::size_t nearest = static_cast<std::size_t>(next - times.begin());
        if (nearest == times.size() ||
            (nearest > 0 && note.startSeconds - times[nearest - 1] < times[nearest] - note.startSeconds))
            nearest = nearest == 0 ? 0 : nearest - 1;
        if (nearest >= times.size() || std::fabs(times[nearest] - note.startSeconds) > settings.onBeatSeconds) continue;
        const double beatsLong = std::min(4.0, (note.endSeconds - note.startSeconds) / beatSeconds);
        accent[nearest] += (note.key < settings.bassBelowKey ? 2.0 : 1.0) * (1.0 + beatsLong) * (0.5 + note.loudness);
    }
    return accent;
}

// The share of all accent that falls on beats phase, phase + bar, ...
double downbeatShare(const std::vector<double>& accent, int bar, int phase) {
    double on = 0.0, all = 0.0;
    for (std::size_t i = 0; i < accent.size(); ++i) {
        all += accent[i];
        if (static_cast<int>(i % static_cast<std::size_t>(bar)) == phase) on += accent[i];
    }
    return all > 0 ? on / all : 0.0;
}

// The best phase of a bar and how much more of the accent it holds than
// an even spread would (1: none).
std::pair<int, double> bestPhase(const std::vector<double>& accent, int bar) {
    int best = 0;
    double share = -1.0;
    for (int phase = 0; phase < bar; ++phase)
        if (const double s = downbeatShare(accent, bar, phase); s > share) share = s, best = phase;
    return {best, share * bar};
}

} // namespace

Meter estimateMeter(const BeatGrid& beats, const std::vector<TranscribedNote>& notes, const MeterSettings& settings) {
    const std::vector<double> accent = accents(beats, notes, settings);
    Meter meter;
    const auto [phaseFour, strengthFour] = bestPhase(accent, 4);
    const auto [phaseThree, strengthThree] = bestPhase(accent, 3);
    int bar = strengthThree > settings.threeOverFour * strengthFour ? 3 : 4;
    if (settings.beatsPerBarHint) bar = *settings.beatsPerBarHint;
    meter.beatsPerBar = bar;
    meter.firstDownbeat = bar == 3 ? phaseThree : bar == 4 ? phaseFour : bestPhase(accent, bar).first;
    return meter;
}
