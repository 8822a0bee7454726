#pragma once

#include <cstddef>
#include <vector>

#include "enhanced/KeyTracks.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/TrackedNote.h"

// Notes that are none.
//
// Each stage before this one weighs one kind of false note (a partial under
// or beside a heard note, a note an octave off, a melody's ghost, a hum);
// what they let through is a flicker of the note model, a partial of a
// kind none of them weighs, a leftover of a room's ring. A learned verdict
// (enhanced/SpuriousNoteModel.h, the mean of five networks trained by
// train/spurious_notes.py on music of its own) weighs every note the
// analysis found, once its end is chosen, from what the note model and the
// estimator made of it, the notes sounding and beginning with it a
// partial away and the recording's timbre, and drops it where it is
// unlikely to be one. Of its validation music's 30,278 notes found (5,113
// of them none), it drops 166 that are none and 28 that are notes.
struct SpuriousNoteSettings {
    // The probability under which a note is dropped. Four tuning sets of
    // bench/note_figures.py summed / wider set / bass set, note F1: 3.4577 /
    // 0.8049 / 0.6057 without this stage, at 0.2 3.4592 / 0.8058 / 0.6114,
    // at 0.3 3.4592 / 0.8065 / 0.6173, at 0.4 3.4557 / 0.8069 / 0.6235. The
    // more cautious of the two best (0.3 dropped a little more of the
    // example scores' part writing: 0.7175 -> 0.7136, at 0.2 0.7171).
    float keepThreshold = 0.2f;
    // The start of a note, where its attack tells it best (the note model's
    // onset context reaches 0.16 s either side).
    double spanSeconds = 0.3;
    // Notes begun within this many steps of each other begin together (the
    // decoder's peak window).
    unsigned togetherSteps = 2;
    // The key's partials' rise is read this many steps either side of the
    // onset.
    int riseReachSteps = 2;
};

// What the verdict weighs of a note: its height (octaves from A4); its
// length (seconds, at most 4); the note model's mean and largest sounding
// probability over it and its onset probability, as the decoder measured
// them; the share of its steps in which the estimator found its key; its
// peak against the loudest note sounding as it begins (log10, within ±4);
// how many notes sound then (at most 8); whether a note sounds then an
// octave, a twelfth and two octaves below and an octave above; whether one
// begins with it at each of those; the largest rise of its partials near
// its onset; its presence over its start against the presence an octave
// below (log10, within ±4); the note model's mean sounding over its start;
// the recording's timbre features.
inline constexpr std::size_t spuriousNoteFeatureCount = 25;

struct NoteSigns {
    float features[spuriousNoteFeatureCount] = {};
};

// The signs of every note (tracks and probabilities from lowestKey up), in
// the notes' order; all 0 for a note outside the tracks.
std::vector<NoteSigns> noteSigns(const std::vector<TrackedNote>& notes, const KeyTracks& tracks,
                                 const NoteProbabilities& probabilities, int lowestKey, const float* timbre,
                                 double stepSeconds, const SpuriousNoteSettings& settings = {});

// The verdict's probability that a note is one.
double noteProbability(const float* features);

// A verdict on a note's signs (noteProbability, or another in a test).
using NoteVerdict = double (*)(const float* features);

// Drops the notes the verdict finds less likely than keepThreshold, keeping
// the others in their order.
void dropSpuriousNotes(std::vector<TrackedNote>& notes, const KeyTracks& tracks, const NoteProbabilities& probabilities,
                       int lowestKey, const float* timbre, double stepSeconds, const SpuriousNoteSettings& settings = {},
                       NoteVerdict verdict = noteProbability);
