/*
 * Turns each tracked note into a fixed row of features, has a verdict score the row, and keeps the
 * notes that reach the threshold. Rows and keep marks run parallel to the notes, so an index means
 * the same note throughout. The feature order is a contract with the trained weights: moving one
 * feeds it to another's weights.
 */
#include "enhanced/SpuriousNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "enhanced/NoteActivation.h"
#include "enhanced/NoteEvidence.h"
#include "enhanced/OnsetDetection.h"
#include "enhanced/SmallNetwork.h"
#include "enhanced/SpuriousNoteModel.h"

namespace {

constexpr double longestSeconds = 4.0;

} // namespace

std::vector<NoteSigns> noteSigns(const std::vector<TrackedNote>& notes, const KeyTracks& tracks,
                                 const NoteProbabilities& probabilities, int lowestKey, const float* timbre,
                                 double stepSeconds, const SpuriousNoteSettings& settings) {
    std::vector<NoteSigns> signs(notes.size());
    const std::uint32_t steps = commonSteps(tracks, probabilities);
    const std::size_t keys = commonKeys(tracks, probabilities);
    // Also keeps steps - 1 below from wrapping round.
    if (steps == 0) return signs;
    const auto ofKey = notesOfKeys(notes, lowestKey, keys);
    const Company company = companyOf(notes, steps);
    // The tolerance is added on both sides because the steps are unsigned and a subtraction would
    // wrap near 0. With 2 steps, a note at step 10 is joined by those first found at 8 to 12.
    const auto begins = [&](int key, std::uint32_t step) {
        if (!inKeys(key, keys)) return false;
        const auto& of = ofKey[static_cast<std::size_t>(key)];
        return std::any_of(of.begin(), of.end(), [&](std::size_t i) {
            return notes[i].firstStep + settings.togetherSteps >= step && notes[i].firstStep <= step + settings.togetherSteps;
        });
    };
    // At least one step, however coarse the steps: 0.3 s at 0.01 s a step is 30.
    const auto spanSteps = static_cast<std::uint32_t>(std::max(1.0, std::round(settings.spanSeconds / stepSeconds)));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const TrackedNote& note = notes[i];
        const int at = note.key - lowestKey;
        // A note skipped here keeps its zero row, which dropSpuriousNotes still puts to the
        // verdict. For the rest first < steps, so with lastStep no earlier than firstStep the
        // range [first, end) is not empty and the division by its length holds.
        if (!inKeys(at, keys) || note.firstStep >= steps) continue;
        const auto key = static_cast<std::size_t>(at);
        float* f = signs[i].features;
        const std::uint32_t first = note.firstStep;
        const std::uint32_t end = std::min(note.lastStep + 1, steps);
        const std::uint32_t spanEnd = std::min(end, first + spanSteps);
        // onsetStep may be fractional, so it is rounded and held within 0 to steps - 1 before it
        // indexes the rises.
        const auto onset = std::min(static_cast<std::uint32_t>(std::max(0.0, std::round(note.onsetStep))), steps - 1);
        const double presence = meanOver(tracks.presences, key, first, spanEnd);
        // key is unsigned, so the octave below is read only where the tracks reach that far down.
        const double presenceBelow = at >= 12 ? meanOver(tracks.presences, key - 12, first, spanEnd) : 0.0;
        f[0] = static_cast<float>((note.key - 69) / 12.0);
        f[1] = static_cast<float>(std::min(longestSeconds, (end - first) * stepSeconds));
        f[2] = note.soundingMean;
        f[3] = note.soundingPeak;
        f[4] = note.onsetProbability;
        f[5] = static_cast<float>(note.foundSteps / static_cast<double>(end - first));
        f[6] = logRatio(note.peak, company.loudest[first], 1e-3 * std::max(company.loudest[first], 1e-9f));
        // The last argument scales with the loudest note and stays above 0 even where that is 0.
        f[7] = static_cast<float>(std::min(company.notes[first], mostCompany));
        f[8] = keySoundsAt(notes, ofKey, at - 12, first);
        f[9] = keySoundsAt(notes, ofKey, at - 19, first);
        f[10] = keySoundsAt(notes, ofKey, at - 24, first);
        f[11] = keySoundsAt(notes, ofKey, at + 12, first);
        // These offsets may fall outside the tracks; begins then answers false, stored as 0.
        f[12] = begins(at - 12, first);
        f[13] = begins(at - 19, first);
        f[14] = begins(at - 24, first);
        f[15] = begins(at + 12, first);
        f[16] = largestRise(tracks.rises, key, onset, settings.riseReachSteps);
        f[17] = logRatio(presence, presenceBelow, 1e-3 * std::max(presence, 1e-9));
        f[18] = static_cast<float>(probabilities.meanSounding(key, first, spanEnd));
        std::copy(timbre, timbre + timbreFeatures, f + 19);
    }
    return signs;
}

// The timbre fills the row from index 19 to its end, so timbre must point to timbreFeatures
// values.
static_assert(spuriousNoteFeatureCount == 19 + timbreFeatures);

double noteProbability(const float* features) {
    using namespace spurious_note_model;
    static_assert(inputs == spuriousNoteFeatureCount);
    return meanVerdict(inputMean, inputSpread, hiddenWeights, hiddenBias, outputWeights, outputBias, features);
}

void dropSpuriousNotes(std::vector<TrackedNote>& notes, const KeyTracks& tracks, const NoteProbabilities& probabilities,
                       int lowestKey, const float* timbre, double stepSeconds, const SpuriousNoteSettings& settings,
                       NoteVerdict verdict) {
    // All rows are taken before any note goes, so a note's company still includes notes about to
    // be dropped and the outcome does not depend on the order of the verdicts.
    const std::vector<NoteSigns> signs = noteSigns(notes, tracks, probabilities, lowestKey, timbre, stepSeconds, settings);
    std::vector<bool> keep(notes.size());
    // A verdict equal to the threshold keeps the note.
    for (std::size_t i = 0; i < notes.size(); ++i) keep[i] = verdict(signs[i].features) >= settings.keepThreshold;
    keepMarked(notes, keep);
}
