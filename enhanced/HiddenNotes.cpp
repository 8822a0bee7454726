/*
 * Separates tracked notes found in enough steps of their own from the rest, and gives the rest a
 * second chance when a heard note sounds a partial below them. keepHeardNotes drives it:
 * hiddenNotes gathers candidates with their features, hiddenNoteProbability weighs each one, and
 * the vector is then compacted in its old order. Both functions apply the same heardSteps test to
 * foundSteps, and candidates refer to notes by index, so the vector must not be reordered in
 * between.
 */
#include "enhanced/HiddenNotes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "enhanced/HiddenNoteModel.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/SmallNetwork.h"

namespace {

// The notes heard, by key, each key's in order (they follow one another).
using NotesByKey = std::map<int, std::vector<const TrackedNote*>>;

// The keys above a note where its 2nd to highest partials sound.
std::vector<int> partialKeys(int highestPartial) {
    // Rounded to whole semitones: partials 2 to 8 give 12, 19, 24, 28, 31, 34 and 36. The entry at
    // index p belongs to partial p + 2, which hiddenNotes relies on.
    std::vector<int> keys;
    for (int partial = 2; partial <= highestPartial; ++partial)
        keys.push_back(static_cast<int>(std::lround(12.0 * std::log2(partial))));
    return keys;
}

// The heard note of a key sounding at step, if any.
const TrackedNote* soundingAt(const std::vector<const TrackedNote*>& notes, std::uint32_t step) {
    // The binary search finds the first note that ends at or after step, so the notes must be in
    // order and must not overlap. With notes over steps 5-9 and 20-30, step 12 lands on the
    // second, which starts too late, and gives null.
    const auto first = std::lower_bound(notes.begin(), notes.end(), step,
                                        [](const TrackedNote* n, std::uint32_t s) { return n->lastStep < s; });
    return first == notes.end() || (*first)->firstStep > step ? nullptr : *first;
}

// How many heard notes sound at each step.
std::vector<std::uint16_t> heardAtEachStep(const NotesByKey& heard, std::uint32_t steps) {
    std::vector<std::uint16_t> count(steps, 0);
    for (const auto& [key, notes] : heard)
        for (const TrackedNote* note : notes)
            for (std::uint32_t step = note->firstStep; step <= note->lastStep && step < steps; ++step)
                count[step] = static_cast<std::uint16_t>(std::min(count[step] + 1, 0xFFFF));
    return count;
}

} // namespace

std::vector<HiddenNote> hiddenNotes(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                                    int lowestKey, const float* timbre, double stepSeconds,
                                    const HiddenNoteSettings& settings) {
    // A negative setting becomes 0, and then every note counts as heard and none is hidden.
    const auto heardSteps = static_cast<std::uint32_t>(std::max(0, settings.heardSteps));
    NotesByKey heard;
    for (const TrackedNote& note : notes)
        if (note.foundSteps >= heardSteps) heard[note.key].push_back(&note);
    for (auto& [key, keyNotes] : heard)
        std::sort(keyNotes.begin(), keyNotes.end(),
                  [](const TrackedNote* a, const TrackedNote* b) { return a->firstStep < b->firstStep; });
    const std::vector<int> keysApart = partialKeys(settings.highestPartial);
    const std::vector<std::uint16_t> heardCount = heardAtEachStep(heard, strengths.steps());
    std::vector<HiddenNote> hidden;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const TrackedNote& note = notes[index];
        if (note.foundSteps >= heardSteps) continue;
        HiddenNote candidate;
        candidate.index = index;
        std::uint32_t steps = 0;
        bool together = false;
        int lowestPartial = 0;
        for (std::uint32_t step = note.firstStep; step <= note.lastStep; ++step) {
            // A step counts once, whether the key itself was found or several lower notes cover
            // it. The matrix does not check its indices, so the note's key and steps must lie
            // within it.
            bool heardHere = fromShortFloat(strengths.at(step, static_cast<std::size_t>(note.key - lowestKey))) > 0.0f;
            for (std::size_t p = 0; p < keysApart.size(); ++p) {
                const int lowerKey = note.key - keysApart[p];
                const auto lower = heard.find(lowerKey);
                if (lower == heard.end()) continue;
                const TrackedNote* hiding = soundingAt(lower->second, step);
                if (hiding == nullptr) continue;
                const float strength = fromShortFloat(strengths.at(step, static_cast<std::size_t>(lowerKey - lowestKey)));
                if (!(strength > 0.0f)) continue;
                heardHere = true;
                candidate.lowerPeak = std::max(candidate.lowerPeak, strength);
                together = together || std::fabs(hiding->onsetStep - note.onsetStep) <= 2.0;
                // Set at the first step where a lower note counts and left alone after that; as
                // keysApart rises, it is the lowest partial of that step. 0 means that no lower
                // note was found.
                if (lowestPartial == 0) lowestPartial = static_cast<int>(p) + 2;
            }
            steps += heardHere;
        }
        if (steps < heardSteps || lowestPartial == 0) continue;
        // Both ends are included: steps 10 to 14 make 5, and if 4 of them counted, f[5] is 0.8.
        const double length = note.lastStep + 1 - note.firstStep;
        // The order is that of the model's inputs: nine values for this note, then the timbre's,
        // which fill the rest of the array.
        float* f = candidate.features;
        f[0] = note.onsetProbability;
        f[1] = note.soundingPeak;
        f[2] = note.soundingMean;
        f[3] = static_cast<float>(std::min(4.0, length * stepSeconds));
        f[4] = static_cast<float>(note.foundSteps / length);
        f[5] = static_cast<float>(steps / length);
        f[6] = together ? 1.0f : 0.0f;
        f[7] = static_cast<float>(lowestPartial);
        f[8] = note.firstStep < heardCount.size() ? static_cast<float>(std::min<int>(heardCount[note.firstStep], 8)) : 0.0f;
        std::copy(timbre, timbre + timbreFeatures, f + 9);
        hidden.push_back(candidate);
    }
    return hidden;
}

double hiddenNoteProbability(const float* features) {
    using namespace hidden_note_model;
    static_assert(hidden_note_model::inputs <= smallNetworkMaxInputs);
    static constexpr SmallNetwork network{hidden_note_model::inputs, hidden_note_model::hidden, inputMean, inputSpread,
                                          hiddenWeights, hiddenBias, outputWeights, outputBias};
    return logisticNetwork(network, features);
}

void keepHeardNotes(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey,
                    const float* timbre, double stepSeconds, const HiddenNoteSettings& settings) {
    const auto heardSteps = static_cast<std::uint32_t>(std::max(0, settings.heardSteps));
    std::vector<bool> keep(notes.size(), false);
    for (std::size_t i = 0; i < notes.size(); ++i) keep[i] = notes[i].foundSteps >= heardSteps;
    // The candidates are a separate vector, so raising a peak here cannot change a later
    // candidate's features. A probability equal to the threshold keeps the note.
    for (const HiddenNote& hidden : hiddenNotes(notes, strengths, lowestKey, timbre, stepSeconds, settings)) {
        if (hiddenNoteProbability(hidden.features) < settings.verdictThreshold) continue;
        keep[hidden.index] = true;
        notes[hidden.index].peak = std::max(notes[hidden.index].peak, hidden.lowerPeak);
    }
    std::vector<TrackedNote> kept;
    kept.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (keep[i]) kept.push_back(notes[i]);
    notes = std::move(kept);
}
