/*
 * Sorts out notes by how many steps their pitch was found in and by their company at partial
 * distances. A note found in too few steps is dropped unless a heard note below could be hiding it
 * and the hidden note network speaks for it. A note found in enough steps stays unless it began
 * with another one a partial away and the doubled note network speaks against it. Both searches
 * look notes up in one index of the heard notes and fill feature arrays of the same size, which
 * the networks then judge.
 */
#include "enhanced/PartialNotes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "enhanced/DoubledNoteModel.h"
#include "enhanced/HiddenNoteModel.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/SmallNetwork.h"

namespace {

// Notes begin together within this many steps.
constexpr std::uint32_t togetherSteps = 2;

// The keys above a note where its 2nd to highest partials sound.
std::vector<int> partialKeys(int highestPartial) {
    // Rounded to the nearest key: partials 2, 3, 4 and 5 give 12, 19, 24 and 28. The list ascends,
    // so index p stands for partial p + 2.
    std::vector<int> keys;
    for (int partial = 2; partial <= highestPartial; ++partial)
        keys.push_back(static_cast<int>(std::lround(12.0 * std::log2(partial))));
    return keys;
}

// The notes heard, by key (each key's in order: they follow one another),
// and how many sound at each step.
struct HeardNotes {
    // Points into the vector given to the constructor, which must not be resized or reordered
    // while this index is in use.
    std::map<int, std::vector<const TrackedNote*>> byKey;
    std::vector<std::uint16_t> atEachStep;

    HeardNotes(const std::vector<TrackedNote>& notes, std::uint32_t heardSteps, std::uint32_t steps) : atEachStep(steps, 0) {
        for (const TrackedNote& note : notes)
            if (note.foundSteps >= heardSteps) byKey[note.key].push_back(&note);
        for (auto& [key, keyNotes] : byKey) {
            std::sort(keyNotes.begin(), keyNotes.end(),
                      [](const TrackedNote* a, const TrackedNote* b) { return a->firstStep < b->firstStep; });
            for (const TrackedNote* note : keyNotes)
                for (std::uint32_t step = note->firstStep; step <= note->lastStep && step < steps; ++step)
                    atEachStep[step] = static_cast<std::uint16_t>(std::min(atEachStep[step] + 1, 0xFFFF));
        }
    }

    // The heard note of key sounding at step, if any.
    const TrackedNote* soundingAt(int key, std::uint32_t step) const {
        const auto notes = byKey.find(key);
        if (notes == byKey.end()) return nullptr;
        // The first note that has not ended before step, which is the only one that can cover it
        // as long as notes of a key do not overlap. With notes at steps 10 to 20 and 30 to 40,
        // step 25 finds the second, which begins later, so the answer is null.
        const auto first = std::lower_bound(notes->second.begin(), notes->second.end(), step,
                                            [](const TrackedNote* n, std::uint32_t s) { return n->lastStep < s; });
        return first == notes->second.end() || (*first)->firstStep > step ? nullptr : *first;
    }

    float soundingWhenBegun(const TrackedNote& note) const {
        // The count includes the note itself where it is a heard one.
        return note.firstStep < atEachStep.size() ? static_cast<float>(std::min<int>(atEachStep[note.firstStep], 8)) : 0.0f;
    }
};

// The features both verdicts read alike (see partialNoteFeatureCount);
// the note's length in steps.
double describe(const TrackedNote& note, double stepSeconds, const HeardNotes& heard, const float* timbre, float* f) {
    // Both ends count: steps 10 to 14 are a length of 5. The features 5 to 7 are left for the
    // caller, as the two verdicts read different things there.
    const double length = note.lastStep + 1 - note.firstStep;
    f[0] = note.onsetProbability;
    f[1] = note.soundingPeak;
    f[2] = note.soundingMean;
    f[3] = static_cast<float>(std::min(4.0, length * stepSeconds));
    f[4] = static_cast<float>(note.foundSteps / length);
    f[8] = heard.soundingWhenBegun(note);
    std::copy(timbre, timbre + timbreFeatures, f + 9);
    return length;
}

std::vector<PartialNote> hiddenNotes(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                                     int lowestKey, const float* timbre, double stepSeconds, const HeardNotes& heard,
                                     const PartialNoteSettings& settings) {
    // A negative setting would turn into a huge count when made unsigned; at 0 every note counts
    // as heard and none is hidden.
    const auto heardSteps = static_cast<std::uint32_t>(std::max(0, settings.heardSteps));
    const std::vector<int> keysApart = partialKeys(settings.highestPartial);
    std::vector<PartialNote> hidden;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const TrackedNote& note = notes[index];
        if (note.foundSteps >= heardSteps) continue;
        PartialNote candidate;
        candidate.index = index;
        std::uint32_t steps = 0;
        bool together = false;
        int lowestPartial = 0;
        // A step counts as heard if the note's own key has strength there, or if a heard note
        // sounds a partial's distance below with strength of its own. It counts once, however many
        // such notes there are.
        for (std::uint32_t step = note.firstStep; step <= note.lastStep; ++step) {
            bool heardHere = fromShortFloat(strengths.at(step, static_cast<std::size_t>(note.key - lowestKey))) > 0.0f;
            for (std::size_t p = 0; p < keysApart.size(); ++p) {
                const int lowerKey = note.key - keysApart[p];
                const TrackedNote* hiding = heard.soundingAt(lowerKey, step);
                // Checked before the strength is read: lowerKey may lie under lowestKey, where the
                // unsigned index would wrap.
                if (hiding == nullptr) continue;
                const float strength = fromShortFloat(strengths.at(step, static_cast<std::size_t>(lowerKey - lowestKey)));
                if (!(strength > 0.0f)) continue;
                heardHere = true;
                candidate.lowerPeak = std::max(candidate.lowerPeak, strength);
                together = together || std::fabs(hiding->onsetStep - note.onsetStep) <= togetherSteps;
                // Set once, at the first step with a hiding note, and to the lowest partial there
                // because keysApart ascends. A lower partial that turns up in a later step does
                // not replace it.
                if (lowestPartial == 0) lowestPartial = static_cast<int>(p) + 2;
            }
            steps += heardHere;
        }
        // Enough steps with strength are not sufficient: without a lower heard note nothing could
        // be hiding this one, and it gets no verdict.
        if (steps < heardSteps || lowestPartial == 0) continue;
        float* f = candidate.features;
        const double length = describe(note, stepSeconds, heard, timbre, f);
        // The share of the note's steps that counted as heard: 8 of 10 gives 0.8.
        f[5] = static_cast<float>(steps / length);
        f[6] = together ? 1.0f : 0.0f;
        f[7] = static_cast<float>(lowestPartial);
        hidden.push_back(candidate);
    }
    return hidden;
}

std::vector<PartialNote> doubledNotes(const std::vector<TrackedNote>& notes, const float* timbre, double stepSeconds,
                                      const HeardNotes& heard, const PartialNoteSettings& settings) {
    const auto heardSteps = static_cast<std::uint32_t>(std::max(0, settings.heardSteps));
    const std::vector<int> keysApart = partialKeys(settings.highestPartial);
    std::vector<PartialNote> doubled;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const TrackedNote& note = notes[index];
        if (note.foundSteps < heardSteps) continue;
        // The loudest heard note that began with it a partial below or above.
        const TrackedNote* other = nullptr;
        int partial = 0;
        for (std::size_t p = 0; p < keysApart.size(); ++p)
            for (const int below : {1, -1}) {
                const int key = note.key - below * keysApart[p];
                const TrackedNote* candidate = heard.soundingAt(key, note.firstStep);
                // One that begins a step or two later is not sounding yet.
                if (candidate == nullptr) candidate = heard.soundingAt(key, note.firstStep + togetherSteps);
                // A note sounding here may have begun long before; only one whose onset is within
                // togetherSteps counts as begun together.
                if (candidate == nullptr || std::fabs(candidate->onsetStep - note.onsetStep) > togetherSteps) continue;
                // On equal peaks the first found stays: the smaller distance, and below before
                // above.
                if (other == nullptr || candidate->peak > other->peak) {
                    other = candidate;
                    // The sign tells the side: another note 12 keys below gives 2, one 19 keys
                    // above gives -3.
                    partial = below * static_cast<int>(p + 2);
                }
            }
        if (other == nullptr) continue;
        PartialNote candidate;
        candidate.index = index;
        float* f = candidate.features;
        const double length = describe(note, stepSeconds, heard, timbre, f);
        // Length against the other note's: 20 steps against 10 gives 2, and anything beyond 4 is
        // cut to 4.
        f[5] = static_cast<float>(std::min(4.0, length / (other->lastStep + 1 - other->firstStep)));
        // 0 for equal peaks, 1 where this note's is ten times the other's. The floor keeps a zero
        // peak out of the division and the logarithm.
        f[6] = static_cast<float>(std::log10(std::max(note.peak, 1e-12f) / std::max(other->peak, 1e-12f)));
        f[7] = static_cast<float>(partial);
        doubled.push_back(candidate);
    }
    return doubled;
}

} // namespace

PartialNotes partialNotes(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey,
                          const float* timbre, double stepSeconds, const PartialNoteSettings& settings) {
    const HeardNotes heard(notes, static_cast<std::uint32_t>(std::max(0, settings.heardSteps)), strengths.steps());
    return {hiddenNotes(notes, strengths, lowestKey, timbre, stepSeconds, heard, settings),
            doubledNotes(notes, timbre, stepSeconds, heard, settings)};
}

double hiddenNoteProbability(const float* features) {
    using namespace hidden_note_model;
    // A network trained on another number of features fails to compile here instead of reading
    // past the array.
    static_assert(inputs == partialNoteFeatureCount);
    return meanVerdict(inputMean, inputSpread, hiddenWeights, hiddenBias, outputWeights, outputBias, features);
}

double doubledNoteProbability(const float* features) {
    using namespace doubled_note_model;
    static_assert(inputs == partialNoteFeatureCount);
    return meanVerdict(inputMean, inputSpread, hiddenWeights, hiddenBias, outputWeights, outputBias, features);
}

void judgePartialNotes(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths, int lowestKey,
                       const float* timbre, double stepSeconds, const PartialNoteSettings& settings) {
    const auto heardSteps = static_cast<std::uint32_t>(std::max(0, settings.heardSteps));
    std::vector<bool> keep(notes.size(), false);
    for (std::size_t i = 0; i < notes.size(); ++i) keep[i] = notes[i].foundSteps >= heardSteps;
    // All candidates are gathered before a peak or a mark changes, so no verdict depends on an
    // earlier one. A note is in at most one of the two lists, since they split at heardSteps.
    const PartialNotes judged = partialNotes(notes, strengths, lowestKey, timbre, stepSeconds, settings);
    for (const PartialNote& hidden : judged.hidden) {
        if (hiddenNoteProbability(hidden.features) < settings.hiddenThreshold) continue;
        keep[hidden.index] = true;
        // The note's own key may have had little or no strength, so it takes over the largest
        // strength of the notes hiding it if that is more.
        notes[hidden.index].peak = std::max(notes[hidden.index].peak, hidden.lowerPeak);
    }
    // Each note of a pair is judged by itself, on features seen from its side. A probability equal
    // to the threshold keeps the note, as it does for hidden ones.
    for (const PartialNote& doubled : judged.doubled)
        if (doubledNoteProbability(doubled.features) < settings.doubledThreshold) keep[doubled.index] = false;
    keepMarked(notes, keep);
}
