#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

// A key struck again while it sounds.
//
// A bow's change in a legato voice, a flute tonguing a repeated note, an
// organ voice that keeps its key in a hymn: the sound hardly stops, and the
// note model's onset there stays under the decoder's restrike threshold, so
// the decoder runs the two notes together. Of the notes missed in the
// written set of bench/note_figures.py, 33 % of the strings', 26 % of the
// organ's and 84 % of the flute's lie inside a found note of their key.
// A learned verdict (enhanced/RepeatModel.h, trained by train/repeats.py
// on music of its own) weighs each place inside a note where it may end
// (another note's onset, a faint release, a weak onset of its own key: the
// places of NoteEnds) by what the note-end verdict weighs there, by the
// note model's onset there and at the note's start, and by how much the
// key's partials rise in the short spectrum there and at the note's start,
// and by the note's other weak onsets (a vibrato swells several times a
// second, a repeat stands out); the note is parted where a repeat is likely.
struct RepeatSettings {
    // The verdict's probability a place needs. Note F1 / with ends on the
    // four tuning sets of bench/note_figures.py (3.3973 / 2.7032 summed
    // without this stage): 0.4 gave 3.4010 / 2.7230, 0.5 3.4050 / 2.7244,
    // 0.6 3.4044 / 2.7229. Before the verdict weighed the vibrato's swells,
    // 0.4 gave 3.4015 / 2.7201, 0.5 3.4045 / 2.7226, 0.6 3.4046 / 2.7203 and
    // 0.7 3.4035 / 2.7151, and asking 0.7 or 0.85 of the weak onsets alone
    // 3.4035 / 2.7177 and 3.4013 / 2.7135.
    float threshold = 0.5f;
    // Neither part may be shorter than this (the decoder's shortest note).
    double shortestSeconds = DecodingSettings{}.shortestSeconds;
    // The key's rise and onset are read this many steps either side of a place.
    int nearSteps = 2;
    // A vibrato's swells are read this far either side of a place: two or
    // three of them at its 5-7 a second.
    double vibratoSeconds = 0.4;
    // The places looked at: NoteEnds', with the weak onsets of the key.
    NoteEndSettings places = [] {
        NoteEndSettings settings;
        settings.restrikes = true;
        return settings;
    }();
};

// What the verdict weighs of a place: the note-end verdict's features; the
// key's largest rise near the place and near the note's onset; the note
// model's largest onset peak of the key near the place, and its onset at
// the note's start; whether the place is such a peak; the note's weak
// onsets a second, the largest of them away from the place and how many lie
// near it (a vibrato's swells).
inline constexpr std::size_t repeatFeatureCount = noteEndFeatureCount + 8;
struct RepeatPlace {
    std::size_t index = 0;  // the note's, in the notes
    std::uint32_t step = 0; // the repeat would begin here
    float features[repeatFeatureCount] = {};
};

// The places inside each note where a repeat may begin (timbre: the
// activation's timbre features), each note's in order of step.
std::vector<RepeatPlace> repeatPlaces(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                                      const KeyMatrix<std::uint8_t>& rises, const NoteProbabilities& probabilities,
                                      int lowestKey, const float* timbre, double stepSeconds,
                                      const RepeatSettings& settings = {});

// The verdict's probability that a repeat begins at a place.
double repeatProbability(const float* features);

// Parts every note where the verdict finds a repeat likely (the likeliest
// first, none closer than shortestSeconds to another or to the note's
// ends); the later parts are appended to notes.
void partRepeats(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                 const KeyMatrix<std::uint8_t>& rises, const NoteProbabilities& probabilities, int lowestKey,
                 const float* timbre, double stepSeconds, const RepeatSettings& settings = {});
