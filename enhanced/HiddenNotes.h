#pragma once

#include <cstddef>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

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
// melodies of the training's later music 0.806 -> 0.776), so a learned
// verdict (enhanced/HiddenNoteModel.h, trained by train/hidden_notes.py on
// music of its own) decides which hidden notes are notes, from the note
// model's probabilities, how much of it was heard, what hid it, how many
// notes sounded and the recording's timbre.
struct HiddenNoteSettings {
    // Steps in which the key was heard, or a heard note's a partial below.
    int heardSteps = 3;
    // The lower notes' partials looked at, from the 2nd.
    int highestPartial = 8;
    // The verdict's probability a hidden note needs. On the tuning set
    // (0.858 / 0.717 keeping no hidden note) 0.3 gave 0.874 / 0.725, 0.5
    // 0.872 / 0.725, 0.7 0.870 / 0.724; on the training's later music
    // (0.810 / 0.610) 0.3 0.823 / 0.618, 0.5 0.823 / 0.618. The more
    // cautious within 0.005 of the best.
    float verdictThreshold = 0.5f;
};

// What the verdict weighs of a hidden note.
inline constexpr std::size_t hiddenNoteFeatureCount = 15;
struct HiddenNote {
    std::size_t index = 0;  // in the notes
    float lowerPeak = 0.0f; // the largest strength of the lower keys that hid it
    float features[hiddenNoteFeatureCount] = {};
};

// The notes not heard themselves in heardSteps steps that are in that many
// counting the lower notes' (timbre: the activation's timbre features).
std::vector<HiddenNote> hiddenNotes(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                                    int lowestKey, const float* timbre, double stepSeconds,
                                    const HiddenNoteSettings& settings = {});

// The verdict's probability that a hidden note is a note.
double hiddenNoteProbability(const float* features);

// Keeps the notes heard, and the hidden notes the verdict takes for notes;
// such a note takes the largest strength of the lower keys that hid it as
// its peak, if larger than its own.
void keepHeardNotes(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey,
                    const float* timbre, double stepSeconds, const HiddenNoteSettings& settings = {});
