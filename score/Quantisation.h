#pragma once

#include <vector>

#include "core/Transcription.h"
#include "score/BeatClock.h"
#include "score/Score.h"

// Note values from real time: each start and end goes to the nearest point,
// in real time, of the sixteenth grid or the eighth-triplet grid of its
// beat; an end near the next onset goes to it; a note lasts at least a
// sixteenth. Grid units count from the first downbeat.
struct QuantisationSettings {
    // A note whose end lies this close to the next onset, in beats, lasts
    // until that onset (players release a little early or late; a third of
    // a beat keeps staccato quarters apart from legato ones).
    double legatoBeats = 0.3;
    // Notes this close in pitch count as one voice, semitones (an octave:
    // voices of four-part writing rarely leap further).
    int voiceSemitones = 12;
};

std::vector<ScoreNote> quantise(const std::vector<TranscribedNote>& notes, const BeatClock& clock, const Meter& meter,
                                const QuantisationSettings& settings = {});
