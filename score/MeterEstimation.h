#pragma once

#include <optional>
#include <vector>

#include "core/Transcription.h"
#include "score/Score.h"

// The meter from where the notes fall on the beats: bars begin where notes
// start together, low, long and loud notes begin (the bass and the harmony
// change on the downbeat, and players stress it). Two beats a bar are
// written as four.
struct MeterSettings {
    // Window around a beat that counts a note as starting on it, s (the
    // field's usual beat tolerance, 70 ms).
    double onBeatSeconds = 0.07;
    // Keys below this count as bass notes, whose starts mark downbeats most.
    int bassBelowKey = 55;
    // How much more a bar of three must explain than a bar of four to be
    // chosen: four is the commoner meter.
    double threeOverFour = 1.1;
    // Beats a bar the user knows (2, 3 or 4); the downbeat is still found.
    std::optional<int> beatsPerBarHint;
};

Meter estimateMeter(const BeatGrid& beats, const std::vector<TranscribedNote>& notes, const MeterSettings& settings);
