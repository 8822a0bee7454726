/*
 * Finds places inside a tracked note where its key may have been struck again, scores them with a
 * small network and cuts the note at the likely ones. visitRepeatPlaces does the shared walk: it
 * takes the candidate places of each note from visitEndPlaces, drops those too close to the note's
 * ends and fills a feature row for the rest. repeatPlaces gathers these rows unscored, while
 * partRepeats passes them through repeatSteps and repeatProbability to choose the cuts. The notes
 * stay unchanged during the walk, because places refer to them by index; the cuts are made
 * afterwards.
 */
#include "enhanced/RepeatedKeys.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "enhanced/OnsetDetection.h"
#include "enhanced/RepeatModel.h"
#include "enhanced/SmallNetwork.h"

namespace {

// What a note's weak onsets say of a place in it. A flute's or a
// string's vibrato swells several times a second, each swell a weak onset
// much like the others; a repeat is one onset that stands out.
struct WeakOnsets {
    float perSecond = 0.0f;    // the note's weak onsets a second
    float largestOther = 0.0f; // the largest of them not near the place
    float nearby = 0.0f;       // how many of them lie within reach of the place, not near it
};
// With near 2 and reach 40, peaks at steps 101, 130 and 200 seen from step 100 count as follows:
// 101 is taken for the place itself and skipped, 130 enters both largestOther and nearby, and 200
// enters largestOther only. The rate still counts all three, so it is the same for every place of
// a note. noteSeconds must be above zero.
WeakOnsets weakOnsets(std::span<const OnsetPeak> peaks, std::uint32_t step, std::uint32_t near, std::uint32_t reach,
                      double noteSeconds) {
    WeakOnsets weak;
    weak.perSecond = static_cast<float>(static_cast<double>(peaks.size()) / noteSeconds);
    for (const OnsetPeak& peak : peaks) {
        // The steps are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap for peaks before the place.
        const std::uint32_t apart = peak.step > step ? peak.step - step : step - peak.step;
        if (apart <= near) continue;
        weak.largestOther = std::max(weak.largestOther, peak.probability);
        if (apart <= reach) weak.nearby += 1.0f;
    }
    return weak;
}

// Hands each note's places inside it to visit, with the note's index.
template <typename Visit>
void visitRepeatPlaces(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                       const KeyMatrix<std::uint8_t>& rises, const NoteProbabilities& probabilities, int lowestKey,
                       const float* timbre, double stepSeconds, const RepeatSettings& settings, Visit visit) {
    // Written as a negation so that a NaN step length is refused along with zero and negative
    // ones. The two matrices must agree in shape because the same key and step index both.
    if (notes.empty() || !(stepSeconds > 0) || rises.keys() != strengths.keys() || rises.steps() != strengths.steps())
        return;
    const auto shortest = static_cast<std::uint32_t>(std::max(1L, std::lround(settings.shortestSeconds / stepSeconds)));
    std::vector<RepeatPlace> inside;
    const auto near = static_cast<std::uint32_t>(settings.nearSteps);
    // At 0.01 s a step, 0.4 s becomes 40 steps; the floor of 1 keeps the reach from rounding to
    // nothing when steps are long.
    const auto reach = static_cast<std::uint32_t>(std::max(1L, std::lround(settings.vibratoSeconds / stepSeconds)));
    visitEndPlaces(notes, strengths, probabilities, lowestKey, timbre, stepSeconds, [&](const std::vector<EndPlace>& places) {
        inside.clear();
        if (places.empty()) return;
        const TrackedNote& note = notes[places.front().index];
        const auto key = static_cast<std::size_t>(note.key - lowestKey);
        const float attack = largestRise(rises, key, std::lround(note.onsetStep), settings.nearSteps);
        // The weak onsets after the note's own.
        const std::uint32_t begun = std::max<std::uint32_t>(note.firstStep, static_cast<std::uint32_t>(std::lround(note.onsetStep))) + near + 1;
        const std::span<const OnsetPeak> peaks = probabilities.onsetPeaks(key, begun, note.lastStep);
        // lastStep belongs to the note, hence the 1: steps 100 to 149 at 0.01 s make 0.5 s.
        const double noteSeconds = (note.lastStep + 1 - note.firstStep) * stepSeconds;
        for (const EndPlace& place : places) {
            // Both parts must keep the shortest length. For a note over steps 100 to 149 and a
            // shortest of 10, places 110 to 140 pass: a cut at 140 leaves 140 to 149, just ten
            // steps. The sum is made in 64 bits so that it cannot wrap.
            if (place.kind == EndKind::decoded || place.step < note.firstStep + shortest ||
                std::int64_t{place.step} + shortest > std::int64_t{note.lastStep} + 1)
                continue;
            RepeatPlace repeat;
            repeat.index = place.index;
            repeat.step = place.step;
            // The order of the features is a contract with the trained weights: the note-end
            // features first, then the eight below. Swapping two of them would still compile but
            // give meaningless probabilities.
            std::copy(place.features, place.features + noteEndFeatureCount, repeat.features);
            float* f = repeat.features + noteEndFeatureCount;
            f[0] = largestRise(rises, key, place.step, settings.nearSteps);
            f[1] = attack;
            f[2] = probabilities.onsetPeak(place.step, key, near);
            f[3] = note.onsetProbability;
            f[4] = place.kind == EndKind::restrike ? 1.0f : 0.0f;
            const WeakOnsets weak = weakOnsets(peaks, place.step, near, reach, noteSeconds);
            f[5] = weak.perSecond;
            f[6] = weak.largestOther;
            f[7] = weak.nearby;
            inside.push_back(repeat);
        }
        // visit never gets an empty list, which lets partRepeats read the note's index from the
        // first place. The list is reused for the next note, so a visitor must copy what it keeps.
        if (!inside.empty()) visit(inside);
    }, settings.places);
}

// The steps of places where a repeat is likely, the likeliest first, none
// within shortest steps of another.
std::vector<std::uint32_t> repeatSteps(const std::vector<RepeatPlace>& places, std::uint32_t shortest, float threshold) {
    std::vector<std::pair<double, std::uint32_t>> likely;
    for (const RepeatPlace& place : places) {
        const double probability = repeatProbability(place.features);
        if (probability >= threshold) likely.push_back({probability, place.step});
    }
    // Stable, so places of equal probability keep their incoming order and the result is
    // repeatable.
    std::stable_sort(likely.begin(), likely.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::uint32_t> chosen;
    for (const auto& candidate : likely) {
        const std::uint32_t step = candidate.second;
        // Only steps already chosen block a candidate. With a shortest of 10 and places 120, 126
        // and 131 from likeliest to least, 120 is taken, 126 falls for lying 6 away, and 131
        // stays, since the dropped 126 no longer counts.
        const bool apart = std::all_of(chosen.begin(), chosen.end(), [&](std::uint32_t other) {
            return (step > other ? step - other : other - step) >= shortest;
        });
        if (apart) chosen.push_back(step);
    }
    // Back to time order, as partRepeats uses neighbouring steps as the bounds of a part.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

} // namespace

std::vector<RepeatPlace> repeatPlaces(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                                      const KeyMatrix<std::uint8_t>& rises, const NoteProbabilities& probabilities,
                                      int lowestKey, const float* timbre, double stepSeconds,
                                      const RepeatSettings& settings) {
    std::vector<RepeatPlace> all;
    visitRepeatPlaces(notes, strengths, rises, probabilities, lowestKey, timbre, stepSeconds, settings,
                      [&](const std::vector<RepeatPlace>& places) { all.insert(all.end(), places.begin(), places.end()); });
    return all;
}

double repeatProbability(const float* features) {
    using namespace repeat_model;
    // Catches a model trained on another number of features, though not one that expects them in
    // another order.
    static_assert(inputs == repeatFeatureCount);
    return meanVerdict(inputMean, inputSpread, hiddenWeights, hiddenBias, outputWeights, outputBias, features);
}

void partRepeats(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                 const KeyMatrix<std::uint8_t>& rises, const NoteProbabilities& probabilities, int lowestKey,
                 const float* timbre, double stepSeconds, const RepeatSettings& settings) {
    // Checked here as well as in the walk, because the division below comes first.
    if (!(stepSeconds > 0)) return;
    const auto shortest = static_cast<std::uint32_t>(std::max(1L, std::lround(settings.shortestSeconds / stepSeconds)));
    // The places are weighed against the notes as they are, so the parts
    // are made once all are chosen.
    std::vector<std::pair<std::size_t, std::vector<std::uint32_t>>> parted;
    visitRepeatPlaces(notes, strengths, rises, probabilities, lowestKey, timbre, stepSeconds, settings,
                      [&](const std::vector<RepeatPlace>& places) {
                          std::vector<std::uint32_t> steps = repeatSteps(places, shortest, settings.threshold);
                          if (!steps.empty()) parted.push_back({places.front().index, std::move(steps)});
                      });
    for (const auto& [index, steps] : parted) {
        // A copy, not a reference: its slot is overwritten next, and push_back may move the whole
        // vector.
        const TrackedNote whole = notes[index];
        const std::uint32_t end = whole.lastStep + 1;
        // The first part takes the note's own slot and the others go to the end, so the indices
        // still waiting in parted stay valid. Steps 100 to 149 cut at 115 and 130 give parts from
        // 100, 115 and 130, bounded by 115, 130 and 150. The notes are therefore no longer in
        // order of onset afterwards.
        notes[index] = notePart(whole, whole.firstStep, steps.front(), strengths, probabilities, lowestKey);
        for (std::size_t s = 0; s < steps.size(); ++s)
            notes.push_back(notePart(whole, steps[s], s + 1 < steps.size() ? steps[s + 1] : end, strengths, probabilities,
                                     lowestKey));
    }
}
