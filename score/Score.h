#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The beats of a recording: when each falls, and the tempo they give.
struct BeatGrid {
    std::vector<double> beatSeconds; // ascending
    double beatsPerMinute = 0.0;     // the typical tempo
};

// How beats group into bars: beatsPerBar beats of a quarter note each, the
// first bar beginning at beat firstDownbeat (earlier beats are a pickup).
struct Meter {
    int beatsPerBar = 4;
    int firstDownbeat = 0;
};

// Grid units: a beat has twelve, so that sixteenths (3) and eighth-note
// triplets (4) are whole numbers.
inline constexpr int unitsPerBeat = 12;

// One note of the score, on the beat grid.
struct ScoreNote {
    int key = 60;             // MIDI key
    std::int64_t start = 0;   // grid units from the first downbeat (negative: pickup)
    std::int64_t length = 0;  // grid units, at least 3
};

// A score: notes on the beat grid, the meter and the key signature.
struct Score {
    std::string title;
    Meter meter;
    int fifths = 0;           // key signature: sharps (positive) or flats (negative)
    bool minor = false;
    double beatsPerMinute = 120.0;
    std::vector<ScoreNote> notes; // in start order
    std::vector<std::int64_t> tripletBeats; // beats (from the first downbeat) written as triplets
};
