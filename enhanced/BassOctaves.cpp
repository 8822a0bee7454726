/*
 * Collects the notes by key, tests each low one against the key an octave below it, and writes the
 * new keys in a second pass, so that one note's move never alters the test of another.
 */
#include "enhanced/BassOctaves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "enhanced/HumRemoval.h"

namespace {

constexpr int octave = 12;

} // namespace

void lowerBassOctaves(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                      const NoteProbabilities& probabilities, int lowestKey, const BassOctaveSettings& settings) {
    const std::size_t keys = std::min(probabilities.keys(), strengths.keys());
    std::vector<std::vector<const TrackedNote*>> ofKey(keys);
    // These pointers aim into notes, which must not be resized or reordered until the tests below
    // are done.
    for (const TrackedNote& note : notes)
        if (note.key >= lowestKey && static_cast<std::size_t>(note.key - lowestKey) < keys)
            ofKey[static_cast<std::size_t>(note.key - lowestKey)].push_back(&note);
    // Whether a key's pitch is steady, worked out once a key.
    std::vector<std::optional<bool>> steady(keys);
    std::vector<int> lowered(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const TrackedNote& note = notes[i];
        lowered[i] = note.key;
        // An index into the matrices, not a key: with lowestKey 21, key 40 gives 7, and 7 + 12 =
        // 19 is the note's own index.
        const int below = note.key - octave - lowestKey;
        if (note.key >= settings.highestKey || below < 0 || static_cast<std::size_t>(below) + octave >= keys) continue;
        const auto at = static_cast<std::size_t>(below);
        const std::int64_t end = std::int64_t{note.lastStep} + 1;
        const double belowSounding = probabilities.meanSounding(at, note.firstStep, end);
        // With the default settings a note sounding at 0.8 needs 0.4 below it, and one at 0.4
        // still needs 0.3.
        if (belowSounding < settings.leastBelowSounding ||
            belowSounding < settings.leastBelowShare * probabilities.meanSounding(at + octave, note.firstStep, end))
            continue;
        if (!steady[at]) steady[at] = pitchIsSteady(strengths, at, settings.steadyShare);
        if (*steady[at]) continue;
        const bool overlapped = std::any_of(ofKey[at].begin(), ofKey[at].end(), [&](const TrackedNote* other) {
            // Both ends are inclusive, so sharing a single step counts as overlap.
            return other->firstStep <= note.lastStep && other->lastStep >= note.firstStep;
        });
        if (!overlapped) lowered[i] = note.key - octave;
    }
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].key = lowered[i];
    sortByKeyAndStep(notes);
}
