#pragma once

#include <cstdint>
#include <vector>

#include "score/BeatClock.h"
#include "score/Score.h"

// A MIDI tempo map that follows the beats: every beat falls on a quarter
// note's tick and every bar line on a bar of the time signature, while each
// note still sounds at its real time. Between two beats the tempo is their
// spacing; before the first beat one tempo carries real time 0 to it (the
// pickup and the lead-in take whole bars); after the last beat the last
// spacing goes on.
class TempoMap {
public:
    struct Change {
        std::uint32_t tick;
        std::uint32_t microsecondsPerQuarter;
    };

    TempoMap(const BeatClock& clock, const Meter& meter, std::uint16_t ticksPerQuarter);

    std::uint32_t tickAt(double seconds) const;
    const std::vector<Change>& changes() const { return changes_; }

private:
    const BeatClock& clock_;
    std::uint16_t ticksPerQuarter_;
    double firstBeatTick_ = 0.0; // tick of beat 0
    std::vector<Change> changes_;
};
