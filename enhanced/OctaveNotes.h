#pragma once

#include <cstddef>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

// Notes found an octave off.
//
// The pitch estimator decides a frame's octave before the note model sees
// it: a bass note whose even partials are its strongest goes to its octave
// above, an organ's sixteen-foot rank or a note heard with its octave below
// sounding to the octave below, a high note without a strong fundamental
// to the octave under it. The note model follows the estimator's onsets,
// though it often hears the written key sound too. Had every note found
// whose octave below or above began a missed written note within 50 ms
// been moved there, the figures of bench/note_figures.py would have read
// (note F1): its tuning set 0.908 -> 0.927, written set 0.900 -> 0.915,
// bottom two octaves 0.763 -> 0.861, wider set 0.796 -> 0.818, bass set
// 0.563 -> 0.721, as many notes moved up as down.
//
// A learned verdict (enhanced/OctaveNoteModel.h, the mean of ten networks
// trained by train/octave_notes.py on music of its own) weighs, for each
// note and each of its octaves where no note sounds, whether the note
// belongs there: from how surely the note model hears each key sound and
// begin, how often the estimator found each, their strengths, presences
// and rises, the lower key's odd partials against its even ones, the
// octave beyond, the note's height, length and company, a steady tone and
// the recording's timbre. The note moves to the octave the
// verdict finds likelier, where that is likely enough. It took the place of
// a hand rule that moved a note under G3 to its octave below where the note
// model heard that sound at least 0.3 and half as surely as the note's own
// key (four tuning sets, summed, / wider set / bass set: 3.4405 / 0.7956 /
// 0.5633 with the rule, 3.4430 / 0.7963 / 0.5967 with the verdict).
struct OctaveNoteSettings {
    // The probability a move needs.
    float moveThreshold = 0.4f;
    // An octave whose pitch the estimator finds in at least this share of
    // the recording's steps is a steady tone (a 60 Hz hum is read on C2,
    // HumSettings::toleranceHz), not where a note belongs.
    double steadyShare = 0.5;
    // The start of a note, where its attack tells its key best (the note
    // model's onset context reaches 0.16 s either side).
    double spanSeconds = 0.3;
    // Onset peaks this many steps either side of the note's onset count.
    unsigned onsetReachSteps = 2;
};

// What the verdict weighs of a note and one of its octaves: the direction
// (-1 down, +1 up); the note's height (octaves from A4) and length
// (seconds, at most 4); the note model's mean sounding probability of the
// note's key and of the octave over the note and over its start; the
// largest onset peaks of both near the note's onset; the share of the
// start's steps in which the estimator found each; their mean strengths
// over the start (log10 of the octave's against the key's, within ±4); the
// mean sounding over the start of the octave beyond the key on the other
// side; the note model's onset probability the note began at; how many
// other notes sound as it begins (at most 8); the octave's mean presence
// (its salience before the estimator took anything out) over the start
// against the key's (log10, within ±4); the largest rise of the key's
// partials and of the octave's near the onset (the short spectrum's); the
// largest share of the recording's steps in which one key's pitch was found
// (a steady tone, such as hum, sways the timbre features); the recording's
// timbre features.
inline constexpr std::size_t octaveNoteFeatureCount = 27;

struct OctaveCandidate {
    std::size_t index = 0; // the note's, in the notes
    int shift = 0;         // -12 or +12 keys
    float features[octaveNoteFeatureCount] = {};
};

// Each note's octaves in the keys there are (strengths and probabilities
// from lowestKey up) where no note of that key overlaps it and the key's
// pitch is not steady (timbre: the activation's timbre features).
std::vector<OctaveCandidate> octaveCandidates(const std::vector<TrackedNote>& notes, const KeyTracks& tracks,
                                              const NoteProbabilities& probabilities, int lowestKey, const float* timbre,
                                              double stepSeconds, const OctaveNoteSettings& settings = {});

// The verdict's probability that the note belongs at the octave.
double octaveNoteProbability(const float* features);

// A verdict on a candidate's features (octaveNoteProbability, or another
// in a test).
using OctaveVerdict = double (*)(const float* features);

// Moves each note to the octave the verdict finds likelier, where that
// reaches moveThreshold and no note of that key (moved or not) overlaps
// it; the surest moves first. The note keeps what was measured of its
// sound. Notes stay sorted by key and step.
void moveOctaveNotes(std::vector<TrackedNote>& notes, const KeyTracks& tracks, const NoteProbabilities& probabilities,
                     int lowestKey, const float* timbre, double stepSeconds, const OctaveNoteSettings& settings = {},
                     OctaveVerdict verdict = octaveNoteProbability);
