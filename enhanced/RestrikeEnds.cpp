#include "enhanced/RestrikeEnds.h"

#include <array>
#include <cstddef>
#include <limits>

void endBeforeRestrikes(std::vector<TranscribedNote>& notes) {
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::array<std::size_t, 128> sounding;
    sounding.fill(none);
    std::vector<TranscribedNote> kept;
    kept.reserve(notes.size());
    for (const TranscribedNote& note : notes) {
        std::size_t& previous = sounding[static_cast<std::size_t>(note.key & 0x7F)];
        if (previous != none) {
            TranscribedNote& earlier = kept[previous];
            if (earlier.startTick == note.startTick) continue;
            if (earlier.startTick + earlier.durationTicks > note.startTick) {
                earlier.durationTicks = note.startTick - earlier.startTick;
                earlier.endSeconds = note.startSeconds;
            }
        }
        previous = kept.size();
        kept.push_back(note);
    }
    notes = std::move(kept);
}
