#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/ShortFloat.h"

// A note found in the strength tracks, in analysis steps.
struct TrackedNote {
    int key = 0;
    double onsetStep = 0.0;      // where it begins, in steps (may be fractional)
    std::uint32_t firstStep = 0; // the first step it was found in
    std::uint32_t lastStep = 0;  // its last sounding step
    float peak = 0.0f;           // largest strength
};

// How notes are found in the strength tracks, with the reason for each value.
struct TrackingSettings {
    // Strength tracks are smoothed by a running median over this time, which
    // removes the flicker of frame-by-frame estimates without moving edges.
    double medianSeconds = 0.21;

    // A note sounds while its strength stays within these decibels of the
    // strongest strength (on, then held): relative levels make the notes
    // the same at any recording level. The strongest is that within
    // levelNearbySeconds either side (a soft passage keeps its notes after a
    // loud one), but at least levelFloorDecibels under the recording's
    // strongest; a note is held at least down to the hold level of the whole
    // recording (in a soft passage, down to its on level). The hold level is
    // low so that a decaying note (piano, guitar) lasts while it is heard; a
    // note let go ends at its release (below) long before.
    double noteOnDecibels = -18.0;
    double noteHoldDecibels = -36.0;
    double levelNearbySeconds = 3.0;
    double levelFloorDecibels = -40.0;

    // Dips inside a note up to this long are bridged; notes shorter than
    // shortestNoteSeconds are dropped.
    double bridgedSeconds = 0.15;
    double shortestNoteSeconds = 0.15;

    // A note of the same key starts again where its strength, having fallen
    // under reattackDipShare of its peak, rises by reattackRise within
    // reattackSeconds, and the key's salience itself by reattackPresenceRise.
    float reattackDipShare = 0.5f;
    float reattackRise = 4.0f;
    double reattackSeconds = 0.1;
    float reattackPresenceRise = 1.3f;

    // A note ends at its release: the first step after its peak where its
    // strength is under releaseShare of its largest within releaseSeconds
    // before (the spectrum's 0.2 s window halves a sound at the moment it
    // stops), releaseLeadSeconds earlier, for the ring that instruments and
    // rooms add after the key is let go. Note ends within 50 ms of the
    // written ones (rendered pieces, three sets): 0.31 without the release,
    // with the hold level at -24 dB; this rule and -36 dB raised the note F1
    // with ends from 0.43 / 0.43 / 0.30 to 0.67 / 0.65 / 0.63.
    float releaseShare = 0.5f;
    double releaseSeconds = 0.2;
    double releaseLeadSeconds = 0.04;

    // The half-way point of a strength's rise lags the attack by about this
    // much (more for the slow attacks of bowed and blown notes, less for
    // struck ones).
    double onsetLeadSeconds = 0.015;
    // A gradual attack began this many times its extra rise time before the
    // half-way point (a linear swell reaches half after half its length).
    double gradualAttackFactor = 1.25;

    // A note found this near an onset began at that onset ...
    double onsetJoinSeconds = 0.3;
    // ... unless it was found within this of the onset: the flux of a
    // sudden attack peaks about 25 ms early, and the key's own track is
    // exact then.
    double onsetAgreeSeconds = 0.04;
    // Onsets are reliable where at least this share of them lie within half
    // of onsetJoinSeconds of a note's own start; unreliable ones move no
    // note later than its own start.
    double onsetReliableShare = 0.7;
    // A note found further from any onset began at the latest onset up to
    // this long before it since which its key's salience held up.
    double onsetLookBackSeconds = 1.0;
    // A note of a key that sounded until at most this long before, found
    // where no onset is, is the same note after a dip.
    double restartGapSeconds = 0.5;
    // A note shorter than this found where no onset is, is dropped.
    double unsupportedShortestSeconds = 0.5;

    // A short note an octave above a note that starts at most this much
    // later is taken for that note's attack (and such an attack lasts at
    // most twice this long).
    double octaveAttackSeconds = 0.3;

    // Voices covered by a new note an octave or a twelfth below them: where
    // fewer notes sound coveredAfterSeconds after its onset than
    // coveredBeforeSeconds before it (or than usually sound), a note that
    // ends at most coveredEndSeconds after the onset goes on with the low
    // note unless a note within coveredVoiceStep semitones of it begins
    // there; and a voice that ended there within coveredVoiceLeap semitones
    // of the octave or twelfth (and moved to no note that near it) is taken
    // to have moved there.
    double coveredEndSeconds = 0.3;
    double coveredBeforeSeconds = 0.1;
    double coveredAfterSeconds = 0.3;
    int coveredVoiceStep = 2;
    int coveredVoiceLeap = 4;
    // A note shorter than this, begun where more notes sound than usually
    // do, that is an octave, a twelfth or two octaves above a sounding note,
    // is its partial.
    double coveredShortSeconds = 0.4;
};

// Notes from the strength of every key at every step: a note begins where its key's strength comes within
// the on level of the strongest value nearby, lasts while it stays within
// the hold level (short dips bridged), and begins anew where the strength
// jumps up again.
// The attack of each note is looked for in presences (every key's
// salience before any sound was taken out), which rises with the note even
// in steps where a louder sound won the competition.
// strengths are left median-smoothed along each key's track.
// The notes are then matched with the onsets of the whole spectrum (in
// steps; the recording's start counts as one): a note near one begins at
// it, a late one goes back to the onset since which its key held up, and
// away from any onset a restart continues the note before and a short note
// is dropped. Last, voices that a new note
// an octave or a twelfth below covered are kept, and short partials beyond
// the usual number of voices dropped.
std::vector<TrackedNote> trackNotes(KeyMatrix<float>& strengths, const KeyMatrix<ShortFloat>& presences,
                                    const std::vector<double>& onsets, int lowestKey, double stepSeconds,
                                    const TrackingSettings& settings = {});

// Joins each note to the note of its key before it where it begins at most
// gapSteps after that one ended and sameNote(note) says it goes on; leaves
// the notes in order of key, then first step.
template <typename SameNote>
void joinRestarts(std::vector<TrackedNote>& notes, double gapSteps, SameNote sameNote) {
    std::sort(notes.begin(), notes.end(), [](const TrackedNote& a, const TrackedNote& b) {
        return a.key != b.key ? a.key < b.key : a.firstStep < b.firstStep;
    });
    std::vector<TrackedNote> joined;
    for (const TrackedNote& note : notes) {
        if (!joined.empty()) {
            TrackedNote& before = joined.back();
            if (before.key == note.key && note.firstStep <= before.lastStep + 1 + gapSteps && sameNote(note)) {
                before.lastStep = std::max(before.lastStep, note.lastStep);
                before.peak = std::max(before.peak, note.peak);
                continue;
            }
        }
        joined.push_back(note);
    }
    notes = std::move(joined);
}
