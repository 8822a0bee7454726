#pragma once

#include <vector>

#include "enhanced/TrackedNote.h"

// A short note that begins with a note at least twice as long an octave, a
// twelfth or two octaves from it, either way (the lower one's strongest
// partials, enhanced::lowPartialIntervals), is most likely a partial of
// that note's attack, not a note of its own: an organ's higher or lower
// rank speaks an instant before the pipe settles, a hammer or a plucked
// string starts rich in partials. The values were chosen on the tuning set
// of bench/note_figures.py (60 renders; note F1 / with ends 0.853 / 0.712
// without the rule, organ 0.737) and on the training's later music (270
// renders, 0.803 / 0.602). The octave alone gave 0.857 / 0.717 and 0.809 /
// 0.608, all three 0.858 / 0.717 and 0.810 / 0.610.
struct AttackPartialSettings {
    // The longest note taken for a partial: 0.15 s gave 0.857 / 0.716 and
    // 0.809 / 0.607 on the later music, 0.2 s 0.858 / 0.717 and 0.810 /
    // 0.610, 0.25 s 0.855 / 0.714 and 0.808 / 0.609, 0.3 s 0.847 / 0.708
    // (a staccato octave goes too). Organ: 0.737 -> 0.751.
    double longestSeconds = 0.2;
    // How much longer the note it belongs to lasts: 1.5 and 2 gave the
    // same to 0.001 on both sets, 3 lost 0.001; the more cautious of the
    // first two.
    double lengthRatio = 2.0;
    // How close the two onsets are: a step either side (0.06 s gave the
    // same).
    double togetherSeconds = 0.04;
};

// Drops the notes that are partials of another note's attack (steps of
// stepSeconds).
void dropAttackPartials(std::vector<TrackedNote>& notes, double stepSeconds, const AttackPartialSettings& settings = {});
