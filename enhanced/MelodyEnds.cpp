#include "enhanced/MelodyEnds.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void endMelodyNotes(std::vector<TrackedNote>& notes, double stepSeconds, const MelodyEndSettings& settings) {
    if (stepSeconds <= 0 || !isMelodyAlone(notes, stepSeconds, settings.oneVoice)) return;
    const double gapSteps = std::round(settings.gapSeconds / stepSeconds);
    std::vector<std::size_t> byOnset(notes.size());
    std::iota(byOnset.begin(), byOnset.end(), 0);
    std::sort(byOnset.begin(), byOnset.end(),
              [&](std::size_t a, std::size_t b) { return notes[a].onsetStep < notes[b].onsetStep; });
    for (std::size_t i = 0; i + 1 < byOnset.size(); ++i) {
        TrackedNote& note = notes[byOnset[i]];
        const TrackedNote& next = notes[byOnset[i + 1]];
        if (next.key == note.key) continue; // a repeat ends its note already (RestrikeEnds)
        const double end = next.onsetStep - gapSteps; // the step the note ends before
        if (note.lastStep + 1 > end && end > note.firstStep + 1) note.lastStep = static_cast<std::uint32_t>(end) - 1;
    }
}
