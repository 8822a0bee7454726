#pragma once

#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

// Bass notes read an octave up.
//
// In the bass the pitch estimator often gives a note's sound to its octave
// above: the octave's even partials are the note's strongest, and the
// octave choice learnt from music that seldom goes under C3. The note
// model then finds the note's onset on the octave above only, though it
// hears the key itself sound too. An organ's bass line under counterpoint
// (bench/note_figures.py --set wider, seeds from 80000: keys 36 to 47 were
// found at 0.15 of their notes, 0.40 an octave up) and a
// piano's or a cello's open fifths in the bass lost most of their notes so.
// A low note whose octave below the note model hears sound nearly as surely
// while no note of that key sounds is taken for that key.
struct BassOctaveSettings {
    // Notes under this key only. Chosen with the others below on the four
    // tuning sets of bench/note_figures.py (sum of note F1 / with ends
    // 3.4195 / 2.7570 without the stage), its wider set (0.7934 / 0.6748)
    // and its bass set (open fifths and octaves under chords on piano,
    // strings, organ and cello, 144 renders: 0.5482 / 0.4150). With the
    // octave below at least 0.3 and half as sure: under 60 3.4382 /
    // 2.7708, 0.7957 / 0.6760, 0.5708 / 0.4347, but the written set lost
    // 0.002; under 55 3.4405 / 2.7730, 0.7956 / 0.6762, 0.5633 / 0.4274;
    // under 50 3.4392 / 2.7718, 0.7939 / 0.6750, 0.5526 / 0.4181.
    int highestKey = 55;
    // The octave below's mean sounding probability over the note, at least
    // this and this share of the note's own (under 55): 0.5 and all of it
    // 3.4238 / 2.7603 (bass set 0.5504); 0.3 and 0.6 3.4387 / 2.7712
    // (0.5605); 0.3 and 0.5 3.4405 / 2.7730 (0.5633); 0.2 and 0.5 3.4417 /
    // 2.7742 (0.5652); 0.3 and 0.4 3.4427 / 2.7752 (0.5640); the wider set
    // within 0.0002 of 0.7957 throughout. The more cautious within 0.003
    // of the best.
    float leastBelowSounding = 0.3f;
    float leastBelowShare = 0.5f;
    // An octave below whose pitch the estimator finds in at least this
    // share of the recording's steps is a steady tone: a 60 Hz hum is read
    // on C2 (HumSettings::toleranceHz), and a chorale's C3 over it was moved
    // there at 0.9, not at 0.5. The tuning sets, the wider and the bass set
    // read the same from 0.9 to 0.3; at 0.15 the bass set lost 0.005.
    double steadyShare = 0.5;
};

// Moves every note under highestKey whose octave below sounds so (from
// probabilities) to that key, where no note of it overlaps the note and its
// pitch is not steady (strengths: of the keys from lowestKey up). The note
// keeps what was measured of its sound. Notes stay sorted by key and step.
void lowerBassOctaves(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                      const NoteProbabilities& probabilities, int lowestKey, const BassOctaveSettings& settings = {});
