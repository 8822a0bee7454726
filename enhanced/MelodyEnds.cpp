/*
 * Shortens the notes of a melody that plays alone, walking them in order of onset and cutting a
 * note that runs into the next.
 */
#include "enhanced/MelodyEnds.h"

#include <cmath>

void endMelodyNotes(std::vector<TrackedNote>& notes, double stepSeconds, const MelodyEndSettings& settings) {
    if (stepSeconds <= 0 || !isMelodyAlone(notes, stepSeconds, settings.oneVoice)) return;
    const double gapSteps = std::round(settings.gapSeconds / stepSeconds);
    const std::vector<std::size_t> byOnset = indicesByOnset(notes);
    for (std::size_t i = 0; i + 1 < byOnset.size(); ++i) {
        TrackedNote& note = notes[byOnset[i]];
        const TrackedNote& next = notes[byOnset[i + 1]];
        if (next.key == note.key) continue; // a repeat ends its note already (RestrikeEnds)
        const double end = next.onsetStep - gapSteps; // the step the note ends before
        // With a gap of 2 steps and the next onset at 50, end is 48: a last step of 60 becomes 47,
        // unless the note's first step is 47 or later.
        if (note.lastStep + 1 > end && end > note.firstStep + 1) note.lastStep = static_cast<std::uint32_t>(end) - 1;
    }
}
