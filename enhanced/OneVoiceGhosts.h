#pragma once

#include <vector>

#include "enhanced/TrackedNote.h"

// Ghost notes in music of one voice.
//
// In a melody the note model now and then hears a note's second or third
// partial (or the pitch an octave below, whose partials the note's own
// include) begin with it: the verdicts on partial notes keep such a pair
// where both keys read as sounding, as they must in part writing, where a
// voice doubling another at the octave is common. A recording where two
// notes in five or more sound alone but for their octaves is one voice
// (in the written set's part writing at most one in four does): there a
// note begun with another an octave or a twelfth away is the stronger
// one's ghost, and in a melody on its own any note begun with another is.
// On the dev corpus's SoundFont the pieces the octaves changed were the
// one voice ones (its guitar arpeggio 0.86 -> 0.98 note F1).
struct OneVoiceSettings {
    // The pitch classes sounding this long after each note's first step
    // (the first steps of a chord's notes differ by a step or two).
    double probeSeconds = 0.06;
    // The recording is one voice where at least this share of its notes
    // sound alone there but for their octaves. Note F1 on the 240 tuning
    // renders, 0.8917 without this stage: a share of 0.1 gave 0.8800 (a
    // chord's spread onsets make a few notes of four-voice music seem
    // alone), 0.25 0.8931, 0.4 0.8929, 0.5 0.8921; at 0.4 the written set
    // (part writing and songs) 0.8518 -> 0.8657 and the bottom two octaves
    // 0.7066 -> 0.7226. Of the two best the larger share is the safer for
    // part writing.
    double aloneShare = 0.4;
    // Where at least this share of the notes sound alone, the recording is
    // a melody on its own, which plays one note at a time: of any two
    // notes begun together the weaker is a ghost (the octave below a low
    // organ note's ranks, a partial a fifth or more away, a neighbouring
    // key's flicker). The shares of the tuning renders' melodies run from
    // 0.71 to 1, their broken chords' over a held bass from 0.19 to 0.79,
    // the written set's songs from 0.52 to 1. Note F1 on the 240 tuning
    // renders, the written set and the top and bottom two octaves, 0.8936,
    // 0.8685, 0.8592, 0.7251 with octaves and twelfths only: any distance
    // at 0.4 gave 0.8878, 0.8709, 0.8603, 0.7531 (broken chords lost their
    // bass); at 0.6 0.8940, 0.8706, 0.8603, 0.7455; at 0.65 0.8945, 0.8706,
    // 0.8603, 0.7407; at 0.7 0.8952, 0.8706, 0.8603, 0.7392; at 0.8
    // 0.8954, 0.8705, 0.8592, 0.7359; at 0.9 0.8951, 0.8697, 0.8592,
    // 0.7323.
    double soleShare = 0.7;
    // Two notes begun this close are one attack.
    double reachSeconds = 0.04;
    // The distances between a note and its ghost in other music of one
    // voice, keys: the octave (the second partial, or the note's own pitch
    // an octave below) and the twelfth (the third partial). The octave
    // alone gave 0.8934 on the tuning renders but 0.7160 on the bottom two
    // octaves (a share of 0.25); two octaves as well lost.
    int ghostKeys[2] = {12, 19};
};

// Drops, in a recording of one voice, the weaker of every two notes begun
// together an octave or a twelfth apart, or any distance apart in a melody
// on its own: the one the note model hears sound less surely (its mean
// sounding probability). Steps of stepSeconds.
void dropOneVoiceGhosts(std::vector<TrackedNote>& notes, double stepSeconds, const OneVoiceSettings& settings = {});

// Whether the notes (steps of stepSeconds) are a melody alone: at least
// soleShare of them sound alone but for their octaves.
bool isMelodyAlone(const std::vector<TrackedNote>& notes, double stepSeconds, const OneVoiceSettings& settings = {});
