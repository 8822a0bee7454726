/*
 * Finds stretches where a key sounds outside its decoded notes and turns the likely ones into
 * notes. For each key, unstruckCandidates marks the steps its notes cover, gathers the sounding
 * stretches left over, drops steady keys, looks for an onset near each rise and fills a feature
 * row. addUnstruckNotes passes each row to the verdict, settles overlaps with earlier decoded
 * notes of the key, measures the accepted notes and sorts the list again. Candidates are gathered
 * before the notes are touched, so each is weighed against the decoder's result and not against
 * notes added here.
 */
#include "enhanced/UnstruckNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "enhanced/HumRemoval.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteEvidence.h"
#include "enhanced/OnsetDetection.h"
#include "enhanced/SmallNetwork.h"
#include "enhanced/UnstruckNoteModel.h"

namespace {

// Caps, in seconds, both the stretch length and the time since the key's last note, and stands for
// the latter where the key has no earlier note. Changing it changes the scale of those features,
// so the trained weights would no longer fit.
constexpr double longestSeconds = 4.0;

// Both ends are inclusive, so the length is last + 1 - first and a stretch of one step has first
// equal to last.
struct Stretch {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// The stretches where the key sounds on steps no note of it covers.
std::vector<Stretch> soundingStretches(const NoteProbabilities& probabilities, std::size_t key,
                                       const std::vector<bool>& covered, const UnstruckNoteSettings& settings) {
    std::vector<Stretch> stretches;
    const auto steps = static_cast<std::uint32_t>(covered.size());
    std::uint32_t step = 0;
    while (step < steps) {
        if (covered[step] || probabilities.sounding(step, key) < settings.soundingThreshold) {
            ++step;
            continue;
        }
        Stretch stretch{step, step};
        // Counts quiet steps in a row. With bridgedSteps 2, sound on 10 to 14 and again from 17 is
        // one stretch, as only 15 and 16 are quiet; if 17 is quiet too, the stretch ends at 14.
        int gap = 0;
        for (++step; step < steps && !covered[step]; ++step) {
            if (probabilities.sounding(step, key) >= settings.soundingThreshold) {
                // The end moves only on a sounding step, so quiet steps after the last sound never
                // lengthen the stretch, even when the recording or a covered step ends it in the
                // middle of a dip.
                stretch.last = step;
                gap = 0;
            } else if (++gap > settings.bridgedSteps) {
                break;
            }
        }
        stretches.push_back(stretch);
    }
    return stretches;
}

// Whether the key sounds in at least the steady share of the steps of its
// stretches.
bool isSteady(const std::vector<Stretch>& stretches, const NoteProbabilities& probabilities, std::size_t key,
              std::uint32_t steps, const UnstruckNoteSettings& settings) {
    // Bridged dips lie inside the stretches but are tested again here, so they do not count as
    // sounding.
    std::uint32_t sounding = 0;
    for (const Stretch& stretch : stretches)
        for (std::uint32_t step = stretch.first; step <= stretch.last; ++step)
            sounding += probabilities.sounding(step, key) >= settings.soundingThreshold;
    // The share is of all steps of the recording, covered ones included: at 0.5, a key with 500
    // sounding steps outside its notes out of 1000 is steady. Stretches too short to become notes
    // count as well.
    return sounding >= settings.steadyShare * steps;
}

// The onsets of the notes, in order of step, and how sure the note model
// was of each.
struct NoteOnsets {
    // The two vectors run in parallel: one index gives the step and the probability of the same
    // note. The steps must ascend, because chosenOnset searches them by bisection.
    std::vector<double> steps;
    std::vector<float> probabilities;
};

// Takes in the onsets of all notes of every key, so voices entering together can share one. The
// steps stay fractional and are rounded only when a note's first step is set.
NoteOnsets noteOnsets(const std::vector<TrackedNote>& notes) {
    NoteOnsets onsets;
    for (const std::size_t i : indicesByOnset(notes)) {
        onsets.steps.push_back(notes[i].onsetStep);
        onsets.probabilities.push_back(notes[i].onsetProbability);
    }
    return onsets;
}

// Where a stretch would begin.
struct ChosenOnset {
    double step = 0.0;
    float probability = 0.0f; // the note model's, of the onset
    bool own = false;         // a weak onset of the key's own, not another note's
};

// The onset of another note nearest the rise, from earliest steps before it
// to latest after; with none there, the nearest of the key's own onset
// peaks, too weak for the decoder, in the same reach.
std::optional<ChosenOnset> chosenOnset(const NoteOnsets& onsets, const NoteProbabilities& probabilities,
                                       std::size_t key, std::uint32_t rise, double earliest, double latest) {
    const double at = rise;
    // The first onset at or after the rise. Only this one and the one just before it can be
    // nearest, so no others are looked at.
    const auto next = std::lower_bound(onsets.steps.begin(), onsets.steps.end(), at);
    std::optional<std::size_t> nearest;
    if (next != onsets.steps.end() && *next - at <= latest) nearest = static_cast<std::size_t>(next - onsets.steps.begin());
    if (next != onsets.steps.begin()) {
        const double before = *(next - 1);
        // The reach differs by side. With earliest 10 and latest 2 steps and a rise at 100, onsets
        // at 91 and 103 give 91, since 103 is 3 steps late; onsets at 95 and 102 give 102. On a
        // tie, as with 98 and 102, the later one stays, because the comparison is strict.
        if (at - before <= earliest && (!nearest || at - before < onsets.steps[*nearest] - at))
            nearest = static_cast<std::size_t>(next - onsets.steps.begin()) - 1;
    }
    if (nearest) return ChosenOnset{onsets.steps[*nearest], onsets.probabilities[*nearest], false};
    std::optional<ChosenOnset> own;
    // Held at 0 before the cast, as a rise near the start gives a negative number, which has no
    // defined conversion to an unsigned type.
    const auto from = static_cast<std::uint32_t>(std::max(0.0, std::ceil(at - earliest)));
    for (const OnsetPeak& peak : probabilities.onsetPeaks(key, from, static_cast<std::uint32_t>(at + latest)))
        if (!own || std::abs(peak.step - at) < std::abs(own->step - at)) own = ChosenOnset{double(peak.step), peak.probability, true};
    return own;
}

// The note's peak, found steps and sounding over its steps.
void measure(TrackedNote& note, const KeyMatrix<ShortFloat>& strengths, const NoteProbabilities& probabilities,
             std::size_t key) {
    // Adds to what the note already holds, so it is meant to run once on a fresh candidate, after
    // its first and last steps are final. The first step must not lie past the last, or the mean
    // at the end would have no valid count to divide by.
    double sounding = 0.0;
    for (std::uint32_t step = note.firstStep; step <= note.lastStep; ++step) {
        const float strength = fromShortFloat(strengths.at(step, key));
        note.peak = std::max(note.peak, strength);
        note.foundSteps += strength > 0.0f;
        const float probability = probabilities.sounding(step, key);
        note.soundingPeak = std::max(note.soundingPeak, probability);
        sounding += probability;
    }
    note.soundingMean = static_cast<float>(sounding / (note.lastStep + 1 - note.firstStep));
}

// What the candidates of one recording are weighed against.
struct Context {
    // Mostly references, some to locals of unstruckCandidates, so a Context must not outlive that
    // call. The timbre pointer must give at least timbreFeatures values, which describe copies
    // into every row.
    const std::vector<TrackedNote>& notes;
    const std::vector<std::vector<std::size_t>>& ofKey;
    const KeyTracks& tracks;
    const NoteProbabilities& probabilities;
    const Company& company;
    const float* timbre;
    double stepSeconds;
    const UnstruckNoteSettings& settings;
};

// Fills one feature row in the fixed order the trained weights expect. Moving, rescaling or
// redefining an entry still compiles but feeds the model values it was not trained on.
void describe(float* f, const Context& context, int lowestKey, std::size_t key, double foundShare, const Stretch& stretch,
              const ChosenOnset& chosen) {
    const NoteProbabilities& probabilities = context.probabilities;
    const KeyTracks& tracks = context.tracks;
    const double stepSeconds = context.stepSeconds;
    const double onsetStep = std::max(0.0, chosen.step);
    // The rounded onset indexes the per-step company data, so it is held to the last step: in 100
    // steps, an onset at 99.6 rounds to 100 and is read at 99.
    const auto onset = std::min(static_cast<std::uint32_t>(std::round(onsetStep)),
                                static_cast<std::uint32_t>(context.company.notes.size()) - 1);
    const std::uint32_t end = stretch.last + 1;
    // The start of the stretch, at least one step long so that its means cover something. At 0.02
    // s a step, 0.3 s is 15 steps; a stretch of 10 steps is taken whole.
    const auto spanSteps = static_cast<std::uint32_t>(std::max(1.0, std::round(context.settings.spanSeconds / stepSeconds)));
    const std::uint32_t spanEnd = std::min(end, stretch.first + spanSteps);
    float peak = 0.0f;
    std::uint32_t found = 0;
    for (std::uint32_t step = stretch.first; step < end; ++step) {
        peak = std::max(peak, probabilities.sounding(step, key));
        found += fromShortFloat(tracks.strengths.at(step, key)) > 0.0f;
    }
    const double strength = meanOver(tracks.strengths, key, stretch.first, spanEnd);
    const float loudest = context.company.loudest[onset];
    // Signed, so that the keys 12, 19 and 24 below a low key come out negative instead of wrapping
    // to huge indices.
    const int at = static_cast<int>(key);
    const double presence = meanOver(tracks.presences, key, stretch.first, spanEnd);
    // The bound is tested before subtracting, because key is unsigned and key - 12 would wrap for
    // the lowest twelve keys.
    const double presenceBelow = at >= 12 ? meanOver(tracks.presences, key - 12, stretch.first, spanEnd) : 0.0;
    // The smallest value wins, which is that of the earlier note ending last. It is negative where
    // that note runs past the chosen onset: last step 99 and onset 95 at 0.02 s a step give (95 -
    // 100) * 0.02 = -0.1 s.
    double sinceLast = longestSeconds;
    for (const std::size_t i : context.ofKey[key]) {
        const TrackedNote& earlier = context.notes[i];
        if (earlier.firstStep < stretch.first)
            sinceLast = std::min(sinceLast, (onsetStep - (earlier.lastStep + 1.0)) * stepSeconds);
    }
    f[0] = static_cast<float>((lowestKey + at - 69) / 12.0);
    f[1] = static_cast<float>(std::min(longestSeconds, (end - stretch.first) * stepSeconds));
    f[2] = static_cast<float>(probabilities.meanSounding(key, stretch.first, end));
    f[3] = peak;
    f[4] = static_cast<float>(probabilities.meanSounding(key, stretch.first, spanEnd));
    f[5] = probabilities.onsetPeak(onset, key, context.settings.onsetReachSteps);
    f[6] = static_cast<float>((stretch.first - onsetStep) * stepSeconds);
    // Positive where the onset comes before the rise: rise 100 and onset 96.5 at 0.02 s a step
    // give 0.07 s. An onset just after the rise makes it negative.
    f[7] = static_cast<float>(found / static_cast<double>(end - stretch.first));
    f[8] = logRatio(strength, loudest, 1e-3 * std::max(loudest, 1e-9f));
    f[9] = largestRise(tracks.rises, key, onset, static_cast<int>(context.settings.onsetReachSteps));
    f[10] = keySoundsAt(context.notes, context.ofKey, at - 12, onset);
    f[11] = keySoundsAt(context.notes, context.ofKey, at - 19, onset);
    f[12] = keySoundsAt(context.notes, context.ofKey, at - 24, onset);
    f[13] = keySoundsAt(context.notes, context.ofKey, at + 12, onset);
    f[14] = logRatio(presence, presenceBelow, 1e-3 * std::max(presence, 1e-9));
    f[15] = static_cast<float>(std::min(context.company.notes[onset], mostCompany));
    f[16] = chosen.probability;
    f[17] = static_cast<float>(std::clamp(sinceLast, -1.0, longestSeconds));
    f[18] = static_cast<float>(foundShare);
    f[19] = chosen.own;
    const auto beforeSteps = std::lround(context.settings.beforeSeconds / stepSeconds);
    // Widened to 64 signed bits so that a stretch near the start gives a negative first step, such
    // as 2 - 5 = -3, and not a wrapped one.
    f[20] = static_cast<float>(probabilities.meanSounding(key, std::int64_t{stretch.first} - beforeSteps, stretch.first));
    const std::size_t keys = commonKeys(tracks, probabilities);
    f[21] = at >= 12 ? static_cast<float>(probabilities.meanSounding(key - 12, stretch.first, spanEnd)) : 0.0f;
    f[22] = key + 12 < keys ? static_cast<float>(probabilities.meanSounding(key + 12, stretch.first, spanEnd)) : 0.0f;
    std::copy(context.timbre, context.timbre + timbreFeatures, f + 23);
}

} // namespace

// The header gives the row's size as a plain number, 29. This ties it to the 23 values set one by
// one plus the timbre, so the copy at the end of describe cannot run past the row.
static_assert(unstruckNoteFeatureCount == 23 + timbreFeatures);

std::vector<UnstruckCandidate> unstruckCandidates(const std::vector<TrackedNote>& notes, const KeyTracks& tracks,
                                                  const NoteProbabilities& probabilities, int lowestKey,
                                                  const float* timbre, double stepSeconds,
                                                  const UnstruckNoteSettings& settings) {
    std::vector<UnstruckCandidate> candidates;
    // Written as a negation so that NaN is turned away along with zero and negative values; the
    // divisions below need a positive step length.
    if (!(stepSeconds > 0)) return candidates;
    const std::uint32_t steps = commonSteps(tracks, probabilities);
    const std::size_t keys = commonKeys(tracks, probabilities);
    const auto shortest = std::max(1L, std::lround(settings.shortestSeconds / stepSeconds));
    const double earliest = settings.earliestSeconds / stepSeconds;
    const double latest = settings.latestSeconds / stepSeconds;
    const NoteOnsets onsets = noteOnsets(notes);
    const auto ofKey = notesOfKeys(notes, lowestKey, keys);
    const Company company = companyOf(notes, steps);
    const Context context{notes, ofKey, tracks, probabilities, company, timbre, stepSeconds, settings};
    // One buffer serves all keys and is cleared for each. Note steps past the range shared by
    // tracks and probabilities are not marked.
    std::vector<bool> covered(steps);
    for (std::size_t key = 0; key < keys; ++key) {
        std::fill(covered.begin(), covered.end(), false);
        for (const std::size_t i : ofKey[key])
            for (std::uint32_t step = notes[i].firstStep; step <= notes[i].lastStep && step < steps; ++step) covered[step] = true;
        const std::vector<Stretch> stretches = soundingStretches(probabilities, key, covered, settings);
        // Drops the whole key, not single stretches, before any onset is sought for it.
        if (isSteady(stretches, probabilities, key, steps, settings)) continue;
        const double foundShare =
            foundSteps(tracks.strengths, key) / static_cast<double>(std::max(tracks.strengths.steps(), 1u));
        for (const Stretch& stretch : stretches) {
            if (stretch.last + 1 - stretch.first < shortest ||
                probabilities.meanSounding(key, stretch.first, stretch.last + std::int64_t{1}) < settings.leastMeanSounding)
                continue;
            const std::optional<ChosenOnset> onset = chosenOnset(onsets, probabilities, key, stretch.first, earliest, latest);
            if (!onset) continue;
            UnstruckCandidate candidate;
            TrackedNote& note = candidate.note;
            note.key = lowestKey + static_cast<int>(key);
            note.onsetStep = std::max(0.0, onset->step);
            // This may lie before the rise and so inside an earlier note of the same key. That is
            // left for addUnstruckNotes to settle, which is why the rise is kept beside the note.
            note.firstStep = static_cast<std::uint32_t>(std::lround(note.onsetStep));
            note.lastStep = stretch.last;
            candidate.riseStep = stretch.first;
            describe(candidate.features, context, lowestKey, key, foundShare, stretch, *onset);
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

double unstruckNoteProbability(const float* features) {
    using namespace unstruck_note_model;
    // Stops the build if the model was trained on another number of inputs. It checks the count
    // only, not the order of the features.
    static_assert(inputs == unstruckNoteFeatureCount);
    return meanVerdict(inputMean, inputSpread, hiddenWeights, hiddenBias, outputWeights, outputBias, features);
}

void addUnstruckNotes(std::vector<TrackedNote>& notes, const KeyTracks& tracks, const NoteProbabilities& probabilities,
                      int lowestKey, const float* timbre, double stepSeconds, const UnstruckNoteSettings& settings,
                      UnstruckVerdict verdict) {
    std::vector<UnstruckCandidate> candidates =
        unstruckCandidates(notes, tracks, probabilities, lowestKey, timbre, stepSeconds, settings);
    if (candidates.empty()) return;
    // At 0.02 s a step, 0.06 s is 3 steps. At least one step is always kept, so an earlier note is
    // never cut away to nothing.
    const auto keptOfEarlier = static_cast<std::uint32_t>(std::max(1L, std::lround(settings.shortestEarlierSeconds / stepSeconds)));
    // Holds indices into notes. They stay valid through the loop because new notes gather in a
    // separate vector and are inserted only afterwards; the loop changes last steps but moves no
    // note.
    const auto ofKey = notesOfKeys(notes, lowestKey, commonKeys(tracks, probabilities));
    std::vector<TrackedNote> added;
    for (const UnstruckCandidate& candidate : candidates) {
        if (verdict(candidate.features) < settings.addThreshold) continue;
        TrackedNote note = candidate.note;
        for (const std::size_t i : ofKey[static_cast<std::size_t>(note.key - lowestKey)]) {
            TrackedNote& earlier = notes[i];
            // Skips notes of the key that begin at or after the rise, and those already over
            // before the new note begins.
            if (earlier.firstStep >= candidate.riseStep || earlier.lastStep < note.firstStep) continue;
            // With 3 steps to keep and a new note at 95, an earlier note on 90 to 98 is cut to 90
            // to 94. One on 93 to 98 would keep only 2 steps, so it stays whole and the new note
            // moves to 99, its onset with it.
            if (note.firstStep >= earlier.firstStep + keptOfEarlier) {
                earlier.lastStep = note.firstStep - 1;
            } else {
                note.firstStep = earlier.lastStep + 1;
                note.onsetStep = note.firstStep;
            }
        }
        // The start can end up past the end, by the move above or by an onset late in a very short
        // stretch. Such a note is dropped here, before measure divides by its length.
        if (note.firstStep > note.lastStep) continue;
        // Runs only now because the overlap handling may have moved the first step, and the peak
        // and mean must cover the final steps.
        measure(note, tracks.strengths, probabilities, static_cast<std::size_t>(note.key - lowestKey));
        added.push_back(note);
    }
    notes.insert(notes.end(), added.begin(), added.end());
    // The added notes stand at the end of the list, so the order by key and step has to be
    // restored.
    sortByKeyAndStep(notes);
}
