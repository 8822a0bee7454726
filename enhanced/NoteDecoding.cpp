/*
 * Turns the features of a recording into tracked notes, key by key. For one key, the considered
 * steps are weighed in batches into onset, sounding and offset curves, and a walk over those
 * curves opens a note at an onset peak and closes it when the sounding fades or a new onset takes
 * over. Keys are shared among threads that work on their own buffers and join their notes under a
 * lock. Sorting afterwards makes the result independent of how the threads finished. When the
 * caller passes a place for them, the probabilities and onset peaks are kept as well.
 */
#include "enhanced/NoteDecoding.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "analysis/WorkSplit.h"
#include "enhanced/BandSounding.h"
#include "enhanced/OnsetTiming.h"
#include "enhanced/SmallMath.h"

namespace {

// Whether step holds the largest of values within reach either side, and
// at least threshold.
bool isPeak(const std::vector<float>& values, std::int64_t step, int reach, float threshold) {
    const auto count = static_cast<std::int64_t>(values.size());
    const float value = values[static_cast<std::size_t>(step)];
    if (value < threshold) return false;
    for (std::int64_t d = -reach; d <= reach; ++d) {
        const std::int64_t other = step + d;
        if (d == 0 || other < 0 || other >= count) continue;
        // Ties: the first of equal values is the peak.
        const float v = values[static_cast<std::size_t>(other)];
        // With 0.7 at both steps 4 and 5, step 4 passes because a later equal does not beat it,
        // and step 5 fails because an earlier equal does. A plateau no wider than the reach thus
        // gives one peak.
        if (d < 0 ? v >= value : v > value) return false;
    }
    return true;
}

// An onset peak counts only if the sounding reaches its threshold at that step or within
// soundingSteps after it. Earlier steps are not asked, since they may belong to the note before.
bool isOnsetPeak(const std::vector<float>& onset, const std::vector<float>& sounding, std::int64_t step,
                 const DecodingSettings& settings) {
    if (!isPeak(onset, step, settings.peakSteps, settings.onsetThreshold)) return false;
    const auto count = static_cast<std::int64_t>(onset.size());
    float sounds = 0.0f;
    for (std::int64_t d = 0; d <= settings.soundingSteps && step + d < count; ++d)
        sounds = std::max(sounds, sounding[static_cast<std::size_t>(step + d)]);
    return sounds >= settings.soundingThreshold;
}

} // namespace

std::vector<TrackedNote> decodeKey(const KeyActivations& activations, int key, double stepSeconds,
                                   const DecodingSettings& settings) {
    const std::vector<float>& onset = activations.onset;
    const std::vector<float>& sounding = activations.sounding;
    std::vector<TrackedNote> notes;
    const auto count = static_cast<std::int64_t>(onset.size());
    // At least one step, however short the setting: 0.05 s at 0.02 s a step is 2.5, rounded to 3.
    const auto shortest = static_cast<std::uint32_t>(std::max(1L, std::lround(settings.shortestSeconds / stepSeconds)));
    const auto releaseSteps = std::lround(settings.releaseSeconds / stepSeconds);
    bool inNote = false;
    TrackedNote note;
    int gap = 0;
    std::int64_t letGo = -1; // where the key seems let go, until the sound fades or goes on
    // Ends the note: where it was let go, if it faded since.
    const auto end = [&] {
        // A note from step 10, let go at 20 and last held at 22, ends at 19. Without a pending
        // release, the last held step stands.
        if (letGo >= 0) note.lastStep = static_cast<std::uint32_t>(std::max<std::int64_t>(note.firstStep, letGo - 1));
        if (note.lastStep + 1 - note.firstStep >= shortest) notes.push_back(note);
        inNote = false;
        letGo = -1;
    };
    for (std::int64_t step = 0; step < count; ++step) {
        const auto at = static_cast<std::size_t>(step);
        // Inside a note the peak must also reach restrikeThreshold; a weaker one falls through and
        // the held note goes on.
        if (isOnsetPeak(onset, sounding, step, settings) && (!inNote || onset[at] >= settings.restrikeThreshold)) {
            if (inNote) end();
            const float before = step > 0 ? onset[at - 1] : 0.0f;
            const float after = step + 1 < count ? onset[at + 1] : 0.0f;
            // The onset time may lie between steps, while firstStep stays the whole step of the
            // peak. The clamp keeps a peak at step 0 from being placed before the start.
            note = TrackedNote{key, std::max(0.0, static_cast<double>(step) + peakOffset(before, onset[at], after)),
                               static_cast<std::uint32_t>(step), static_cast<std::uint32_t>(step), 0.0f};
            inNote = true;
            gap = 0;
            continue;
        }
        if (!inNote) continue;
        // A release the sound does not follow (a steady tone, hum) was none.
        if (letGo >= 0 && step > letGo + releaseSteps) letGo = -1;
        // lastStep is still that of an earlier step here, so a release is taken only once the note
        // is long enough, and cutting it at letGo - 1 cannot make it too short. While one release
        // is pending, further offset peaks do not move it.
        if (letGo < 0 && note.lastStep + 1 >= note.firstStep + shortest &&
            isPeak(activations.offset, step, settings.peakSteps, settings.offsetThreshold))
            letGo = step;
        if (sounding[at] >= settings.holdThreshold) {
            note.lastStep = static_cast<std::uint32_t>(step);
            gap = 0;
        } else if (++gap > settings.bridgedSteps) {
            // With bridgedSteps at 2, the third weak step in a row ends the note. Weak steps do
            // not advance lastStep, so a bridged gap counts towards the length only if the sound
            // returns.
            end();
        }
    }
    if (inNote) end();
    return notes;
}

void weighKey(const ActivationFeatures& features, std::uint32_t key, KeyActivations& activations, ActivationBatch& batch) {
    const std::uint32_t steps = features.steps();
    // The buffers are reused from key to key, so they are cleared first; steps that are not
    // considered keep probability 0.
    for (std::vector<float>* values : {&activations.onset, &activations.sounding, &activations.offset})
        values->assign(steps, 0.0f);
    const auto weigh = [&] {
        noteActivations(batch.rows, batch.count, batch.weighed);
        // Reads the probabilities noteActivations has just written, so it must come second. Its
        // result, not the models' own sounding, is what the decoder sees.
        bandSoundings(batch.rows, batch.weighed, batch.patches, batch.count, batch.soundings);
        for (std::size_t r = 0; r < batch.count; ++r) {
            // Skipped steps leave holes, so batch.steps leads a row back to its step.
            activations.onset[batch.steps[r]] = batch.weighed[r].onset;
            activations.sounding[batch.steps[r]] = batch.soundings[r];
            activations.offset[batch.steps[r]] = batch.weighed[r].offset;
        }
        batch.count = 0;
    };
    for (std::uint32_t step = 0; step < steps; ++step) {
        if (!features.considered(key, step)) continue;
        features.of(key, step, batch.rows + batch.count * activationFeatureCount, batch.window);
        features.bandPatch(key, step, batch.patches + batch.count * bandPatchSize);
        batch.steps[batch.count++] = step;
        if (batch.count == activationBatchRows) weigh();
    }
    // The remainder: 35 considered steps are weighed as 16, 16 and 3.
    if (batch.count > 0) weigh();
}

namespace {

// The peaks of a key's onset probability (as the decoder's, within reach
// steps either side) from NoteProbabilities::leastOnsetPeak.
void addOnsetPeaks(std::vector<OnsetPeak>& peaks, const std::vector<float>& onset, std::uint32_t key, int reach) {
    for (std::int64_t step = 0; step < static_cast<std::int64_t>(onset.size()); ++step)
        if (isPeak(onset, step, reach, NoteProbabilities::leastOnsetPeak))
            peaks.push_back({static_cast<std::uint32_t>(step), key, onset[static_cast<std::size_t>(step)]});
}

} // namespace

std::vector<TrackedNote> decodeNotes(const ActivationFeatures& features, const KeyMatrix<ShortFloat>& strengths,
                                     int lowestKey, double stepSeconds, NoteProbabilities* kept,
                                     const DecodingSettings& settings) {
    std::vector<TrackedNote> notes;
    std::mutex joining;
    const std::uint32_t steps = features.steps();
    // Sized before the threads start, as they write into it without the lock.
    if (kept != nullptr) *kept = NoteProbabilities(features.keys(), steps);
    forEachShare(static_cast<std::uint32_t>(features.keys()), 1, [&](std::uint32_t first, std::uint32_t last) {
        KeyActivations activations;
        ActivationBatch batch;
        std::vector<TrackedNote> found;
        std::vector<OnsetPeak> peaks;
        for (std::uint32_t key = first; key < last; ++key) {
            weighKey(features, key, activations, batch);
            if (kept != nullptr) {
                for (std::uint32_t step = 0; step < steps; ++step) {
                    // Distinct bytes of each key: the threads write apart.
                    kept->set(step, key, activations.sounding[step], activations.offset[step]);
                }
                addOnsetPeaks(peaks, activations.onset, key, settings.peakSteps);
            }
            // Keys count from 0 in the matrices: with lowestKey 21, key 3 becomes 24 in the note.
            for (TrackedNote note : decodeKey(activations, lowestKey + static_cast<int>(key), stepSeconds, settings)) {
                double sounding = 0.0;
                for (std::uint32_t step = note.firstStep; step <= note.lastStep; ++step) {
                    const float strength = fromShortFloat(strengths.at(step, key));
                    note.peak = std::max(note.peak, strength);
                    note.foundSteps += strength > 0.0f;
                    note.soundingPeak = std::max(note.soundingPeak, activations.sounding[step]);
                    sounding += activations.sounding[step];
                }
                // The mean includes bridged weak steps. The divisor is at least 1, as lastStep is
                // not before firstStep.
                note.soundingMean = static_cast<float>(sounding / (note.lastStep + 1 - note.firstStep));
                note.onsetProbability = activations.onset[note.firstStep];
                placeOnset(note, activations, stepSeconds);
                found.push_back(note);
            }
        }
        const std::lock_guard lock(joining);
        notes.insert(notes.end(), found.begin(), found.end());
        if (kept != nullptr) kept->addOnsetPeaks(peaks);
    });
    if (kept != nullptr) kept->orderOnsetPeaks();
    // The same order however the keys were shared out.
    sortByKeyAndStep(notes);
    return notes;
}
