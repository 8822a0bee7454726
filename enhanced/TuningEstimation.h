#pragma once

#include <cstddef>
#include <cstdint>

#include "enhanced/CompactSignal.h"

// How far the recording's pitch lies from A4 = 440 Hz.
//
// The keys' pitches are looked for within a quarter of a semitone
// (`PitchSettings::partialTolerance`): a recording played or recorded a
// little sharp or flat - an orchestra at A = 442 or 445, a piano tuned low,
// a tape running fast - loses its notes to the keys beside them. The
// tuning set of bench/note_figures.py, resampled 15 cents sharp, gave note
// F1 0.855 against 0.881 in tune, 30 cents sharp 0.712, 15 cents flat
// 0.877. So the analysis first reads the strongest spectral peaks of frames
// spread over the recording, takes each one's distance from the nearest
// key in cents, and shifts every key's pitch by the most common distance
// (a histogram over the cents; the field's tuning estimation, as in
// chroma feature extraction). With it: 0.877, 0.879 and 0.876; the
// held-out set 20 cents sharp 0.819 -> 0.889, 25 cents flat 0.856 ->
// 0.891; the sets in tune keep their notes (one render of 270 of the
// training's later music moved, to the same figures).
struct TuningSettings {
    // Frames read, evenly spread over the recording: a few seconds' worth
    // of music is plenty, and a long recording costs no more.
    std::uint32_t mostFrames = 400;
    // The strongest peaks read in a frame: fundamentals and low partials.
    std::size_t peaksPerFrame = 10;
    // Peaks read between these frequencies: lower ones are too few bins
    // wide to place to a cent, higher ones are often stretched partials.
    double lowestHz = 150.0;
    double highestHz = 2500.0;
    // A peak counts only where it stands this many times above the frame's
    // median magnitude (noise has no pitch).
    float leastPeakRatio = 20.0f;
    // And only where it reaches this share of the frame's strongest peak:
    // in a clean digital signal the median is so low that a synthesiser's
    // aliases 55 dB and more under its tone passed, outnumbered the tone's
    // partials, and put a triangle wave's A6 at 45 cents sharp, where the
    // analysis looked past its own pitch. 1 % (40 dB) left every render in
    // tune as it was but one of 678 (a piano melody read 12.9 cents sharp
    // for 13.1, to the same notes), and the renders 30, 20 and 25 cents off
    // read as before.
    float leastStrongestShare = 0.01f;
    // And only where it is the largest within this many hertz either side.
    // The 0.2 s window's side lobes lie 5 Hz apart, each smaller than the
    // one nearer its peak; beside a pure tone they stand far above a clean
    // signal's noise and outnumbered it, so that a sine of 200 Hz (35 cents
    // sharp of G3) read 27 cents flat and was written as G#3. Two partials
    // closer than this are not told apart by the window anyway. 5 Hz left
    // every render in tune as it was (the tuning, held-out, later-music and
    // corpus sets and their variants, 678 renders) and read renders 30, 20
    // and 25 cents off as well as before (mean error 3.0, 3.5 and 3.5
    // cents); 7.5 Hz moved one render in tune.
    double isolationHz = 5.0;
    // Distances are summed in bins of a cent and smoothed over this many
    // either side to find the most common.
    int smoothingCents = 3;
    // Then the mean of the distances within this many cents of it is taken,
    // again about itself, this many times.
    int centringCents = 25;
    int centringRounds = 4;
    // The peaks needed for an estimate; fewer leave the pitch at 440 Hz.
    std::size_t leastPeaks = 50;
    // A shift smaller than this is left alone: renders in tune read from -4
    // to 8 cents (the SoundFonts' organs 6 to 8 cents sharp), and the note
    // model learned them as they are: shifting those organs by 8 cents
    // lost 0.016 of their note F1 on the tuning set.
    double leastCents = 10.0;
    // And it must bring this much more of the peaks within nearCents of a
    // key than the keys' own pitches do. Renders shifted 15 cents gained
    // 0.10 to 0.9, a slow string melody on a patch of detuned layers (read
    // as 21 cents flat, and transcribed right unshifted) 0.014.
    double nearCents = 12.0;
    double leastGain = 0.08;
    // A peak found at the same place in at least steadyShare of the frames
    // read, never louder than steadyStrongestShare of the strongest peak
    // read, is hum under the music, read only where too few other peaks
    // are: hum sounds through the music's rests too, where it and the
    // products of its quantisation are the only peaks. A 120 Hz tone (50
    // cents from A#2 and B2, as all its harmonics) 50 dB under a piano
    // melody with long rests read 49 cents sharp and lost every note; 60 Hz
    // hum with two harmonics 40 dB under it 47 cents flat (note F1 1.0 ->
    // 0.23). A test tone is steady too, but it is the music: without the
    // bound on its strength the faint peaks of its start and end read as
    // the tuning. Hum as loud as quiet music (20 renders under 50 or 60 Hz
    // hum at -30 and -40 dBFS) kept the same notes with the bound at 0.3,
    // 0.5 or 0.9 of the strongest peak (note F1 0.751), 0.689 at 0.1.
    double steadyShare = 0.5;
    float steadyStrongestShare = 0.5f;
};

// The recording's distance from A4 = 440 Hz in cents (-50 to 50), 0 where
// it is in tune or cannot be told.
double estimateTuningCents(const CompactSignal& signal, const TuningSettings& settings = {});
