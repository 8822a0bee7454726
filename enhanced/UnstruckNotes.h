#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/KeyTracks.h"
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
// onset. Where a key sounds outside every note of it, it may be a note,
// begun at the onset of another note just before (or just after) its sound
// rises, or else at an onset of its own too weak for the decoder.
//
// A learned verdict (enhanced/UnstruckNoteModel.h, the mean of five
// networks trained by train/unstruck_notes.py on music of its own) weighs
// each such stretch: how long and how surely the key sounds, whether it
// sounded just before, the onset it would begin at, what the estimator
// found of the key, the notes that sound with it (whose partial it may be)
// and the recording's timbre. It took the place of a hand rule that took a
// stretch of 0.4 s or more at a mean of 0.6 with another note's onset near
// (on validation music 599 notes and 827 stretches that were none; the
// verdict 582 and 305). Four tuning sets summed / wider set / bass set of
// bench/note_figures.py: 3.4430 / 0.7963 / 0.5967 with the rule, 3.4548 /
// 0.8010 / 0.5991 with the verdict.
struct UnstruckNoteSettings {
    // A stretch of sound: steps where the sounding probability is at least
    // soundingThreshold, dips up to bridgedSteps bridged (as the decoder
    // holds a note).
    float soundingThreshold = 0.3f;
    int bridgedSteps = 2;
    // The stretches weighed: long and sure enough not to be a partial's
    // flicker. With the verdict trained on them, 0.08 s at a mean of 0.35
    // gave 3.4555 / 0.8000 / 0.5969 on the sets above (with 26 signs,
    // against 3.4564 / 0.8001 / 0.5976 here).
    double shortestSeconds = 0.12;
    float leastMeanSounding = 0.4f;
    // It begins at the nearest onset of another note from earliestSeconds
    // before its sound rises to latestSeconds after, or with none there at
    // the nearest weak onset of its own key in that reach; with neither it
    // is no note. The model's sounding rises after the onset, seldom before
    // it (with the hand rule: beginning where the sound rises, 0.8709,
    // 0.8294, 0.8193, 0.6801 on the tuning sets at a mean of 0.5 over 0.3
    // s, against 0.8919, 0.8510, 0.8435, 0.7025 at another note's onset).
    // The weak onsets of its own were worth 3.4455 -> 3.4564 / 0.7993 ->
    // 0.8001 / 0.5975 -> 0.5976 on the sets above; taking the nearer of the
    // two kinds, not another note's first, added fewer notes on
    // validation (453 against 508).
    double earliestSeconds = 0.2;
    double latestSeconds = 0.04;
    // A key that sounds outside its notes in at least this share of the
    // steps is a steady tone, not a voice: mains hum at -30 dBFS under a
    // piano melody sounds (at 0.3) in 0.68 of the steps on G1 (50 Hz), and
    // made four notes there of the melody's onsets.
    double steadyShare = 0.5;
    // A note of the key that ends between that onset and the rise is ended
    // at the onset (the voice's repeat) where this much of it is left, as
    // the decoder's shortest note; otherwise the new note begins after it.
    double shortestEarlierSeconds = 0.06;
    // The probability the verdict needs: 0.4 gave 3.4553 / 0.8001 / 0.5964
    // on the sets above, 0.6 3.4512 / 0.7986 / 0.5979, 0.5 3.4564 / 0.8001
    // / 0.5976 (with 26 signs). Trained again on the sounding read with the
    // spectrum (enhanced/BandSounding), which is surer of a legato voice,
    // it wants less (four sets summed, wider, bass set; note F1 / with
    // ends): 0.6 3.5664 / 2.9237, 0.8659 / 0.7622, 0.7607 / 0.6915; 0.5
    // 3.5712 / 2.9238, 0.8672 / 0.7630, 0.7640 / 0.6946; 0.4 3.5773 /
    // 2.9254, 0.8680 / 0.7634, 0.7646 / 0.6943; 0.35 3.5789 / 2.9260,
    // 0.8682 / 0.7637, 0.7644 / 0.6933; 0.3 3.5778 / 2.9254, 0.8681 /
    // 0.7635, 0.7640 / 0.6915. The most cautious within 0.002 of the best.
    float addThreshold = 0.4f;
    // The start of the sound, where the note model's onset context (0.16 s
    // either side) tells a note from a partial best; the time before its
    // rise, where a note of the key that went on sounding would show; how
    // near the onset peaks count.
    double spanSeconds = 0.3;
    double beforeSeconds = 0.1;
    unsigned onsetReachSteps = 2;
};

// What the verdict weighs of a stretch: the key's height (octaves from
// A4); the stretch's length (seconds, at most 4); the note model's mean
// and largest sounding probability over it and its mean over the start;
// the key's largest onset peak near the onset it would begin at; how long
// after that onset the sound rises (seconds); the share of the stretch in
// which the estimator found the key; the key's mean strength over the
// start against the loudest note sounding at the onset (log10, within
// ±4); the largest rise of the key's partials near the onset; whether a
// note sounds at the onset an octave, a twelfth and two octaves below and
// an octave above; the key's presence over the start against the presence
// an octave below (log10); how many notes sound at the onset (at most 8);
// the note model's probability of that onset; how long before it the
// key's last note ended (seconds, within -1 and 4); the share of the
// recording's steps in which the estimator found the key; whether the
// onset is the key's own; the mean sounding before the rise; the mean
// sounding of the octave below and above over the start; the recording's
// timbre features.
inline constexpr std::size_t unstruckNoteFeatureCount = 29;

struct UnstruckCandidate {
    TrackedNote note;           // the note it would be: key, onset and steps
    std::uint32_t riseStep = 0; // where its sound rises
    float features[unstruckNoteFeatureCount] = {};
};

// The stretches of every key (tracks and probabilities from lowestKey up)
// outside the notes of that key that are long and sure enough, rise near
// another note's onset or a weak one of the key's own and are not a steady
// tone, in order of key and step, each with the note it would be.
std::vector<UnstruckCandidate> unstruckCandidates(const std::vector<TrackedNote>& notes, const KeyTracks& tracks,
                                                  const NoteProbabilities& probabilities, int lowestKey,
                                                  const float* timbre, double stepSeconds,
                                                  const UnstruckNoteSettings& settings = {});

// The verdict's probability that a stretch is a note.
double unstruckNoteProbability(const float* features);

// A verdict on a candidate's features (unstruckNoteProbability, or another
// in a test).
using UnstruckVerdict = double (*)(const float* features);

// Adds the candidates the verdict finds likely enough to the notes (as the
// decoder leaves them: sorted by key and first step), ending a note of the
// key where one begins on it.
void addUnstruckNotes(std::vector<TrackedNote>& notes, const KeyTracks& tracks, const NoteProbabilities& probabilities,
                      int lowestKey, const float* timbre, double stepSeconds, const UnstruckNoteSettings& settings = {},
                      UnstruckVerdict verdict = unstruckNoteProbability);
