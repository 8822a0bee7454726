/*
 * Lays the beats out on MIDI ticks: the constructor fixes the tick of beat 0 and lists the tempo
 * changes, and tickAt then places times by the same layout. The two must agree, or notes would
 * drift from their real times.
 */
#include "score/TempoMap.h"

#include <algorithm>
#include <cmath>

namespace {

// MIDI tempo is a 24-bit count of microseconds.
constexpr double longestQuarterMicroseconds = 0xFFFFFF;

std::uint32_t microseconds(double secondsPerQuarter) {
    return static_cast<std::uint32_t>(std::clamp(std::round(secondsPerQuarter * 1e6), 1.0, longestQuarterMicroseconds));
}

} // namespace

// Keeps a reference to the clock, which must outlive the map and hold at least one beat.
TempoMap::TempoMap(const BeatClock& clock, const Meter& meter, std::uint16_t ticksPerQuarter)
    : clock_(clock), ticksPerQuarter_(ticksPerQuarter) {
    const std::vector<double>& beats = clock.beats();
    // Whole bars before the first downbeat, enough to hold every beat from
    // time 0 on.
    const double beatAtZero = std::min(0.0, clock.beatAt(0.0));
    const int bar = std::max(1, meter.beatsPerBar);
    // With four beats a bar, the downbeat at beat 1 and time 0 at beat -0.5, ceil(1.5 / 4) = 1
    // bar, so beat 0 falls on quarter 3 and the downbeat on quarter 4.
    const double leadBars = std::ceil((meter.firstDownbeat - beatAtZero) / bar);
    firstBeatTick_ = (leadBars * bar - meter.firstDownbeat) * ticksPerQuarter;
    // Time before beat 0 needs ticks to pass in; adding a whole bar leaves the bar lines in place.
    if (beats.front() > 0.0 && firstBeatTick_ < 1.0) firstBeatTick_ += bar * ticksPerQuarter;
    if (firstBeatTick_ >= 1.0)
        changes_.push_back({0, microseconds(beats.front() / (firstBeatTick_ / ticksPerQuarter))});
    for (std::size_t i = 0; i + 1 < beats.size(); ++i) {
        const auto tick = static_cast<std::uint32_t>(std::lround(firstBeatTick_ + static_cast<double>(i) * ticksPerQuarter));
        const std::uint32_t tempo = microseconds(beats[i + 1] - beats[i]);
        if (changes_.empty() || changes_.back().microsecondsPerQuarter != tempo) changes_.push_back({tick, tempo});
    }
}

std::uint32_t TempoMap::tickAt(double seconds) const {
    const std::vector<double>& beats = clock_.beats();
    // Follows the single lead-in tempo: with beat 0 at 1.5 s on quarter 3, a time of 0.5 s lands
    // on quarter 1.
    if (seconds < beats.front() && firstBeatTick_ >= 1.0)
        return static_cast<std::uint32_t>(std::lround(std::max(0.0, seconds) / beats.front() * firstBeatTick_));
    return static_cast<std::uint32_t>(std::max(0L, std::lround(firstBeatTick_ + clock_.beatAt(seconds) * ticksPerQuarter_)));
}
