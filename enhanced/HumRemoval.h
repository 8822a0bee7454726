#pragma once

#include <cstdint>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

// Mains hum: a steady tone at the frequency of the power grid or one of its
// first harmonics that sounds from the recording's first moment to its
// last, with no attack of its own.
struct HumSettings {
    // Grid frequencies, Hz: 50 in most of the world, 60 in the Americas.
    double mainsHz[2] = {50.0, 60.0};
    // Harmonics of each looked at: a rectifier's hum is strongest at twice
    // the mains frequency, and little of it is left above the fourth.
    int harmonics = 4;
    // A key this close to one of them, cents: 60 Hz lies half-way between
    // A#1 and B1, so the key found may be either.
    double toleranceCents = 60.0;
    // Or this close, Hz: the spectrum's 0.2 s window tells frequencies apart
    // by about 5 Hz, and a lone low tone, with no partials to place it, is
    // read up to a key or two sharp (sines alone at 50, 60 and 100 Hz came
    // out as A1, C2 and G#2, 5.0, 5.4 and 3.8 Hz above them). Wider than
    // toleranceCents below about 170 Hz only.
    double toleranceHz = 6.0;
    // Hum starts with the recording and ends with it: the note begins and
    // ends within this of the two ends (the spectrum's window blurs them by
    // about 0.2 s).
    double edgeSeconds = 0.3;
    // A key whose pitch is found in at least this share of the steps is
    // steady: a note of it that begins with the recording is the hum's
    // start (a window that begins on a sounding tone sees it rise), though
    // what follows may not read as a note.
    double steadyShare = 0.9;
    // On a steady key, a note whose strength does not rise over the key's
    // before it is the hum too: another note's attack makes the note model
    // hear an onset at the hum's key (a 150 Hz hum 10 dB under an A4 gave a
    // D3 for every A4). The note's largest strength in its first
    // riseSeconds against the key's median strength from beforeSeconds to
    // gapSeconds before it (the spectrum's window already hears the note
    // that much early); a note struck on the hum's key as loud as the hum
    // doubles it.
    double riseSeconds = 0.1;
    double beforeSeconds = 0.6;
    double gapSeconds = 0.2;
    double riseRatio = 1.5;
};

// In how many steps the estimator found key's pitch (strengths: keys from
// the first).
std::uint32_t foundSteps(const KeyMatrix<ShortFloat>& strengths, std::size_t key);

// Whether the estimator found key's pitch (strengths: keys from the first)
// in at least share of the steps: a steady tone such as hum.
bool pitchIsSteady(const KeyMatrix<ShortFloat>& strengths, std::size_t key, double share);

// Drops the notes that are mains hum: at a hum frequency, and lasting from
// the first step to the last, or, where the key's pitch is steady, beginning
// with the recording or without an onset of its own (a note at the hum's
// key that a struck note's partials make the note model hear) or without a
// rise of its own (strengths: of the keys from lowestKey up).
void removeHum(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey, double stepSeconds,
               const HumSettings& settings = {});
