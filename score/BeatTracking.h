#pragma once

#include <optional>
#include <vector>

#include "score/Score.h"

// Beat tracking on an onset strength envelope, after Ellis (2007): the
// tempo from the envelope's autocorrelation under a log-normal prior, then
// the beats by dynamic programming that rewards strong onsets and beats
// about one period apart, so the tempo may drift as players' does.
struct BeatSettings {
    // Centre of the tempo prior: most music is counted near 120 per minute
    // (Ellis 2007; Moelants and McKinney 2004).
    double preferredBeatsPerMinute = 120.0;
    // Width of the prior, octaves (one standard deviation; Ellis uses 0.9 to 1.4).
    double priorOctaves = 1.0;
    double slowestBeatsPerMinute = 40.0;
    double fastestBeatsPerMinute = 220.0;
    // Multiples of a period whose autocorrelation counts for it (a bar of
    // 4/4 at most; Davies and Plumbley 2007 sum four in their comb).
    int combMultiples = 4;
    // Weight of the penalty on beat spacings away from the period (Ellis:
    // 100 for a log-ratio squared; higher holds the tempo steadier).
    double tightness = 100.0;
    // A tempo the user knows, beats per minute; replaces the estimate.
    std::optional<double> tempoHint;
};

// Beats of an envelope sampled every stepSeconds (empty when it is flat).
BeatGrid trackBeats(const std::vector<float>& onsetStrength, double stepSeconds, const BeatSettings& settings);
