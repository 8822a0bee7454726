#pragma once

#include <vector>

#include "core/Transcription.h"

// What the beat tracker follows: the spectral flux over its spread, plus a
// short pulse where each note found begins. The flux alone also swings
// with vibrato and tremolo (a flute's flux repeats every half second
// between notes two seconds apart); the notes are the events players
// count, and the flux keeps what the notes miss.
struct BeatEnvelopeSettings {
    // Height of a note's pulse over the flux's spread, times the square
    // root of the note's loudness (its amplitude against the loudest).
    // Chosen on the generated tuning pieces and the corpus: 12 to 30 give
    // the same tempi; at 8 and below a slow flute melody's vibrato wins.
    double noteWeight = 12.0;
    // Half the pulse's width, steps: onsets found jitter by a step or two.
    int pulseHalfSteps = 2;
};

std::vector<float> beatEnvelope(const std::vector<float>& flux, const std::vector<TranscribedNote>& notes,
                                double stepSeconds, const BeatEnvelopeSettings& settings);
