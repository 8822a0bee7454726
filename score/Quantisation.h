#pragma once

#include <vector>

#include "core/Transcription.h"
#include "score/BeatClock.h"
#include "score/Score.h"

// Note values from real time. Each beat is on the sixteenth grid or, where
// its onsets fit that clearly better, on the eighth-triplet grid; starts
// and ends go to the nearest point of their beat's grid in real time; an
// end near the next onset of its voice goes to it. Grid units count from
// the first downbeat.
struct QuantisationSettings {
    // A note whose end lies this close to the next onset, in beats, lasts
    // until that onset (players release a little early or late; a third of
    // a beat keeps staccato quarters apart from legato ones).
    double legatoBeats = 0.5;
    // Notes this close in pitch count as one voice, semitones (an octave:
    // voices of four-part writing rarely leap further).
    int voiceSemitones = 12;
    // A beat goes on the triplet grid when its onsets' squared error there
    // is below this share of the sixteenth grid's: duple is the commoner.
    double tripletPreference = 0.5;
};

struct QuantisedNotes {
    std::vector<ScoreNote> notes;           // in start order
    std::vector<std::int64_t> tripletBeats; // beats (from the first downbeat) on the triplet grid
};

QuantisedNotes quantise(const std::vector<TranscribedNote>& notes, const BeatClock& clock, const Meter& meter,
                        const QuantisationSettings& settings = {});
