/*
 * One pass keeps, for each key, the index in kept of its latest note, so a new note is compared
 * only with that one and may shorten or replace it. Replaced notes are marked, not erased, since
 * erasing would shift the stored indices; notes is rebuilt from the unmarked ones at the end.
 */
#include "enhanced/RestrikeEnds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

void endBeforeRestrikes(std::vector<TranscribedNote>& notes, double sameOnsetSeconds) {
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::array<std::size_t, 128> sounding;
    sounding.fill(none);
    std::vector<TranscribedNote> kept;
    std::vector<bool> merged;
    kept.reserve(notes.size());
    for (TranscribedNote note : notes) {
        std::size_t& previous = sounding[static_cast<std::size_t>(note.key & 0x7F)];
        if (previous != none) {
            TranscribedNote& earlier = kept[previous];
            // Skips before previous is updated, so the first of the two stays, its length
            // untouched.
            if (earlier.startTick == note.startTick) continue;
            if (note.startSeconds - earlier.startSeconds < sameOnsetSeconds) {
                // The later start is kept with the later end: ticks 100 to 150 and 110 to 130
                // merge into 110 to 150, a duration of 40.
                const std::uint32_t endTick = std::max(earlier.startTick + earlier.durationTicks,
                                                       note.startTick + note.durationTicks);
                note.durationTicks = endTick - note.startTick;
                note.endSeconds = std::max(earlier.endSeconds, note.endSeconds);
                note.velocity = std::max(earlier.velocity, note.velocity);
                note.loudness = std::max(earlier.loudness, note.loudness);
                merged[previous] = true;
            } else if (earlier.startTick + earlier.durationTicks > note.startTick) {
                earlier.durationTicks = note.startTick - earlier.startTick;
                earlier.endSeconds = note.startSeconds;
            }
        }
        previous = kept.size();
        kept.push_back(note);
        merged.push_back(false);
    }
    notes.clear();
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!merged[i]) notes.push_back(kept[i]);
}
