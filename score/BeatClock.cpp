/*
 * Keeps at least two beats, so both conversions have an interval to interpolate in or extend.
 */
#include "score/BeatClock.h"

#include <algorithm>
#include <cmath>

BeatClock::BeatClock(const BeatGrid& grid) : beats_(grid.beatSeconds) {
    if (beats_.size() < 2) beats_ = {0.0, 0.5};
}

double BeatClock::beatAt(double seconds) const {
    const auto next = std::upper_bound(beats_.begin(), beats_.end(), seconds);
    std::size_t i = next == beats_.begin() ? 0 : static_cast<std::size_t>(next - beats_.begin()) - 1;
    // Times past the last beat use the final interval: with beats at 1.0, 1.5 and 2.1, 2.7 seconds
    // gives 1 + 1.2 / 0.6 = 3.
    i = std::min(i, beats_.size() - 2);
    return static_cast<double>(i) + (seconds - beats_[i]) / (beats_[i + 1] - beats_[i]);
}

double BeatClock::secondsAt(double beat) const {
    const auto last = static_cast<double>(beats_.size() - 2);
    const auto i = static_cast<std::size_t>(std::clamp(std::floor(beat), 0.0, last));
    return beats_[i] + (beat - static_cast<double>(i)) * (beats_[i + 1] - beats_[i]);
}
