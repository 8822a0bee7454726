#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "enhanced/ShortFloat.h"

// A note found in the strength tracks, in analysis steps.
struct TrackedNote {
    int key = 0;
    double onsetStep = 0.0;      // where it begins, in steps (may be fractional)
    std::uint32_t firstStep = 0; // the first step it was found in
    std::uint32_t lastStep = 0;  // its last sounding step
    float peak = 0.0f;           // largest strength
};

// Notes from the strength of every key per step (strengths[step * keys +
// key - lowestKey]): a note begins where its key's strength comes within
// the on level of the strongest value nearby, lasts while it stays within
// the hold level (short dips bridged), and begins anew where the strength
// jumps up again.
// The attack of each note is looked for in presences (every key's
// salience before any sound was taken out), which rises with the note even
// in steps where a louder sound won the competition.
// strengths are left median-smoothed along each key's track.
// The notes are then matched with the onsets of the whole spectrum (in
// steps): a note near one begins at it, a late one goes back to the onset
// since which its key held up, and away from any onset a restart continues
// the note before and a short note is dropped. Last, voices that a new note
// an octave or a twelfth below covered are kept, and short partials beyond
// the usual number of voices dropped.
std::vector<TrackedNote> trackNotes(std::vector<float>& strengths, const std::vector<ShortFloat>& presences,
                                    const std::vector<double>& onsets, std::size_t keys, std::uint32_t steps,
                                    int lowestKey, double stepSeconds);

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
