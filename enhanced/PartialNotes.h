#pragma once

#include <cstddef>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

// Notes on another note's partials.
//
// A note is kept where the pitch estimator heard its key. In noise and
// dithered silence the rare pitch that passes the estimator's noise gate is
// all the music there is, and the note model, which weighs a key's level
// against the level nearby, finds notes there: white noise gave 50 notes,
// with the rule none (and the tuning set's 0.750 rose to 0.756).
//
// The estimator gives the sound of a key on a partial of a lower note that
// sounds with it to that note, so a note there may be hidden: the octave of
// a chord's bass, an arpeggio's note on the held bass's twelfth - or only
// that note's partial, as an organ's upper ranks are. Counting the lower
// note's heard steps for every such note found more notes of chords and
// arpeggios but as many partials of organ melodies (tuning set of
// bench/note_figures.py 0.858 -> 0.869, held-out set 0.868 -> 0.868; organ
// melodies of the training's later music 0.806 -> 0.776). And a heard note
// that begins with another a partial above or below it is a doubled voice,
// or that note's partial or an organ's rank an octave under it.
//
// Two learned verdicts (enhanced/HiddenNoteModel.h and DoubledNoteModel.h,
// each the mean of five networks trained by train/partial_notes.py on
// music of their own) decide, from the
// note model's probabilities, how much of the note was heard, what it lies
// on, how many notes sounded and the recording's timbre.
struct PartialNoteSettings {
    // Steps in which the key was heard, or a heard note's a partial below.
    int heardSteps = 3;
    // The other notes' partials looked at, from the 2nd.
    int highestPartial = 8;
    // The probability a hidden note needs to be kept. On the tuning set
    // (0.858 / 0.717 keeping no hidden note) 0.3 gave 0.874 / 0.725, 0.5
    // 0.872 / 0.725, 0.7 0.870 / 0.724; on the training's later music
    // (0.810 / 0.610) 0.3 0.823 / 0.618, 0.5 0.823 / 0.618. The more
    // cautious within 0.005 of the best. The ensembles of five (sum of
    // note F1 / with ends over the four tuning sets of bench/note_figures.py,
    // doubled notes dropped under 0.2): 0.4 3.4158 / 2.7394, 0.5 3.4164 /
    // 2.7400, 0.6 3.4162 / 2.7414 (trained with the part writing's rows too).
    float hiddenThreshold = 0.5f;
    // The probability under which a doubled note is dropped. With hidden
    // notes judged, on the tuning set (0.872 / 0.725 keeping every doubled
    // note) 0.1 gave 0.879 / 0.732, 0.2 0.878 / 0.733, 0.3 0.877 / 0.732,
    // 0.5 0.868 / 0.725; on the later music (0.823 / 0.618) 0.1 0.827 /
    // 0.622, 0.2 0.828 / 0.624, 0.3 0.829 / 0.625. 0.2 is within 0.001 of
    // the best on both. With both verdicts trained again on twice the
    // renders (0.881 / 0.766 and 0.832 / 0.680 at 0.5 and 0.2), hidden
    // notes kept from 0.3 or 0.7 or doubled ones dropped under 0.1 or 0.3
    // were better on neither set. The ensembles of five, over the four
    // tuning sets: 0.2 3.4153 / 2.7396, 0.22 3.4200 / 2.7424, 0.25 3.4224 /
    // 2.7444 (0.15 3.4049 / 2.7272, 0.3 3.4188 / 2.7430, 0.4 3.4180 / 2.7419
    // trained with the part writing's rows too). 0.25 drops the twelfth of a
    // legato arpeggio over its held bass (0.24 there, the note as loud as
    // the bass: EnhancedAnalysis.OnsetsOfSlowLegatoAttacks).
    float doubledThreshold = 0.22f;
};

// What the verdicts weigh of a note: the note model's onset, largest and
// mean sounding probability, its length (seconds, at most 4), the share of
// its steps it was heard in; for a hidden note the share heard with the
// lower note, whether it began with that note and which partial of it the
// key is; for a doubled note its length and peak (decades) against the
// other's and which partial it is of the other (negative: the other is a
// partial of it); the number of heard notes sounding as it began; the
// recording's timbre features.
inline constexpr std::size_t partialNoteFeatureCount = 15;
struct PartialNote {
    std::size_t index = 0;  // in the notes
    float lowerPeak = 0.0f; // hidden: the largest strength of the lower keys that hid it
    float features[partialNoteFeatureCount] = {};
};
struct PartialNotes {
    std::vector<PartialNote> hidden;  // not heard in heardSteps of their own, but with a lower note's
    std::vector<PartialNote> doubled; // heard, begun with a heard note a partial away
};

// The hidden and doubled notes of notes (timbre: the activation's timbre
// features).
PartialNotes partialNotes(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey,
                          const float* timbre, double stepSeconds, const PartialNoteSettings& settings = {});

// The verdicts' probabilities that such a note is a note.
double hiddenNoteProbability(const float* features);
double doubledNoteProbability(const float* features);

// Keeps the notes heard but the doubled ones the verdict refuses, and the
// hidden notes it takes for notes; such a note takes the largest strength
// of the lower keys that hid it as its peak, if larger than its own.
void judgePartialNotes(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey,
                       const float* timbre, double stepSeconds, const PartialNoteSettings& settings = {});
