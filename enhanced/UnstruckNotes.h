#pragma once

#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

// Notes the note model hears sound but not begin.
//
// The decoder begins a note only at an onset. In legato part writing on the
// organ or strings a voice often enters as the other voices change chord,
// and the note model, sure that its key sounds from a few steps later,
// finds no onset of its own there: of the notes the decoder missed in the
// written set of bench/note_figures.py (seeds 60000 on), 341 of 2676 in
// organ part writing and 465 of 2478 in strings sounded at a mean
// probability of 0.4 or more with no note of their key near, and in most
// of them another note of the chord began within 50 ms of the written
// onset. Where a key sounds long and surely enough outside every note of
// it, it is a note, begun at the onset of another note just before (or
// just after) its sound rises.
struct UnstruckNoteSettings {
    // A stretch of sound: steps where the sounding probability is at least
    // soundingThreshold, dips up to bridgedSteps bridged (as the decoder
    // holds a note).
    float soundingThreshold = 0.3f;
    int bridgedSteps = 2;
    // Long and sure enough to be a note, not a partial's flicker: chosen on
    // the 240 tuning renders, the written set and the top and bottom two
    // octaves (note F1; before 0.8860, 0.8421, 0.8441, 0.7007). A mean of
    // 0.5 over 0.3 s gave 0.8875, 0.8479, 0.8381, 0.7074; 0.6 over 0.3 s
    // 0.8888, 0.8479, 0.8419, 0.7100; 0.7 over 0.3 s 0.8894, 0.8462,
    // 0.8441, 0.7060; with the onsets below, 0.6 over 0.4 s 0.8919, 0.8519,
    // 0.8435, 0.7066, over 0.5 s 0.8919, 0.8510, 0.8435, 0.7025, over 0.6 s
    // 0.8922, 0.8497, 0.8435, 0.7023, and 0.55 over 0.5 s 0.8920, 0.8521,
    // 0.8430, 0.7026.
    double shortestSeconds = 0.4;
    float leastMeanSounding = 0.6f;
    // It begins at the nearest onset of another note from earliestSeconds
    // before its sound rises to latestSeconds after; with none there it is
    // no note (beginning where the sound rises, 0.8709, 0.8294, 0.8193,
    // 0.6801 at a mean of 0.5 over 0.3 s: the model is sure a few steps
    // after the onset). The model's sounding rises after the onset, seldom
    // before it: 0.1 s either side gave 0.8896, 0.8476, 0.8435, 0.7055; 0.2
    // s before and 0.04 s after 0.8919, 0.8510, 0.8435, 0.7025; 0.2 and 0.1
    // 0.8914, 0.8510, 0.8435, 0.7024; 0.3 and 0.04 0.8916, 0.8512, 0.8425,
    // 0.7016; 0.2 and 0 0.8913, 0.8509, 0.8435, 0.7030 (all 0.6 over 0.5 s).
    double earliestSeconds = 0.2;
    double latestSeconds = 0.04;
    // A key that sounds outside its notes in at least this share of the
    // steps is a steady tone, not a voice: mains hum at -30 dBFS under a
    // piano melody sounds (at 0.3) in 0.68 of the steps on G1 (50 Hz), and
    // made four notes there of the melody's onsets. Hum of 50 or 60 Hz and
    // its first two harmonics at -30 and -40 dBFS under five renders of the
    // tuning set: notes at the hum's keys not written 26 before this stage,
    // 34 without this bound, 34 at 0.5, 30 at 0.3, 30 at 0.2, 27 at 0.1
    // (note F1 0.8814 before, 0.8951, 0.8951, 0.8983, 0.8945, 0.8927); on
    // the 240 tuning renders and the written set 0.8917 and 0.8518 at 0.5,
    // 0.8910 and 0.8518 at 0.3, 0.8907 and 0.8509 at 0.2, 0.8882 and 0.8488
    // at 0.1. The music weighs more than four notes in twenty hummed
    // recordings.
    double steadyShare = 0.5;
    // A note of the key that ends between that onset and the rise is ended
    // at the onset (the voice's repeat) where this much of it is left, as
    // the decoder's shortest note; otherwise the new note begins after it.
    double shortestEarlierSeconds = 0.06;
};

// Adds the unstruck notes of every key to notes (as the decoder leaves
// them: sorted by key and first step), ending a note of the key where one
// begins on it. Keys from lowestKey; peaks and found steps from strengths,
// the sounding from probabilities.
void addUnstruckNotes(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                      const NoteProbabilities& probabilities, int lowestKey, double stepSeconds,
                      const UnstruckNoteSettings& settings = {});
