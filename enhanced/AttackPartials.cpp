/*
 * Marks each short note that has a sufficiently longer partner starting at nearly the same time a
 * partial interval away, then removes all marked notes together. A window sliding over the onset
 * order limits the comparisons to near neighbours.
 */
#include "enhanced/AttackPartials.h"

#include <algorithm>
#include <cstdlib>

#include "enhanced/AnalysisFrame.h"

namespace {

// lastStep is included: a note from step 5 to step 5 lasts 1.
double lengthSteps(const TrackedNote& note) { return note.lastStep + 1 - note.onsetStep; }

bool isPartialInterval(int keysApart) {
    const auto& intervals = enhanced::lowPartialIntervals;
    return std::find(std::begin(intervals), std::end(intervals), std::abs(keysApart)) != std::end(intervals);
}

} // namespace

void dropAttackPartials(std::vector<TrackedNote>& notes, double stepSeconds, const AttackPartialSettings& settings) {
    if (notes.empty() || stepSeconds <= 0) return;
    const double longestSteps = settings.longestSeconds / stepSeconds;
    const double togetherSteps = settings.togetherSeconds / stepSeconds;
    // The notes by onset, so that those beginning together lie side by side.
    const std::vector<std::size_t> byOnset = indicesByOnset(notes);
    // Indexed like notes, not like byOnset. Marking leaves those indices valid, and a note already
    // marked can still rule out others.
    std::vector<bool> keep(notes.size(), true);
    std::size_t first = 0; // the first note beginning within togetherSteps of the current one
    for (std::size_t at = 0; at < byOnset.size(); ++at) {
        const TrackedNote& note = notes[byOnset[at]];
        while (notes[byOnset[first]].onsetStep < note.onsetStep - togetherSteps) ++first;
        if (lengthSteps(note) > longestSteps) continue;
        for (std::size_t other = first; other < byOnset.size(); ++other) {
            const TrackedNote& candidate = notes[byOnset[other]];
            if (candidate.onsetStep > note.onsetStep + togetherSteps) break;
            // The note meets itself here, but interval 0 never matches. At the default ratio a
            // 4-step note needs a partner of 8 steps or more.
            if (isPartialInterval(candidate.key - note.key) &&
                lengthSteps(candidate) >= settings.lengthRatio * lengthSteps(note)) {
                keep[byOnset[at]] = false;
                break;
            }
        }
    }
    keepMarked(notes, keep);
}
