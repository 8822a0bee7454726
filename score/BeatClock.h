#pragma once

#include <vector>

#include "score/Score.h"

// Real time and beats converted both ways, linearly between the beats and
// at the pace of the nearest interval beyond them; 120 per minute from 0
// when there are fewer than two beats. Beat 0 is the grid's first beat.
class BeatClock {
public:
    explicit BeatClock(const BeatGrid& grid);

    double beatAt(double seconds) const;
    double secondsAt(double beat) const;
    const std::vector<double>& beats() const { return beats_; }

private:
    std::vector<double> beats_;
};
