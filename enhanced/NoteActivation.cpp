/*
 * Turns the tracks of a recording into rows of features for a key at a step, and weighs such rows
 * with an average of small networks. ActivationFeatures first measures what needs the whole
 * recording (levels, scaled flux, timbre, bands); considered then tells which keys are worth a
 * row, and of writes the row. noteActivations runs rows through the members, whose weights are
 * prepared once on first use. The order in which of writes its features is the order the members'
 * feature indices refer to, so the two have to change together.
 */
#include "enhanced/NoteActivation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/NoteActivationModel1.h"
#include "enhanced/NoteActivationModel2.h"
#include "enhanced/NoteActivationModel3.h"
#include "enhanced/NoteActivationModel4.h"
#include "enhanced/NoteActivationModel5.h"
#include "enhanced/NoteActivationModel6.h"
#include "enhanced/NoteActivationModel7.h"
#include "enhanced/NoteActivationModel8.h"
#include "enhanced/NoteActivationModel9.h"
#include "enhanced/NoteActivationModel10.h"
#include "enhanced/OnsetDetection.h"
#include "enhanced/SlidingMaximum.h"
#include "enhanced/SmallMath.h"
#include "enhanced/SmallNetwork.h"
#include "enhanced/VectorKernels.h"

namespace {

// Decades over a tenth of a thousandth of the level; 0 sits at -4.
float decades(float value, float level) {
    // A value equal to the level gives about 0, a tenth of it about -1. The small term keeps the
    // logarithm finite at 0. The level has to be above 0; callers see to that before they divide
    // by it.
    return std::log10(1e-4f + value / level);
}

// The key of the largest strength at step (the lowest of equals).
std::size_t strongestKey(const KeyMatrix<ShortFloat>& strengths, std::uint32_t step) {
    // A step with no strength at all also gives key 0, so measureTimbre passes over silent steps
    // before it asks.
    std::size_t strongest = 0;
    for (std::size_t key = 1; key < strengths.keys(); ++key)
        if (fromShortFloat(strengths.at(step, key)) > fromShortFloat(strengths.at(step, strongest))) strongest = key;
    return strongest;
}

} // namespace

// The order matters: the loudest strength of a step gives level_, and measureTimbre reads level_
// to tell which steps sound clearly, so it runs after level_ has its floor.
ActivationFeatures::ActivationFeatures(const KeyTracks& tracks, int lowestKey, double stepSeconds,
                                       const ActivationSettings& settings)
    : strengths_(tracks.strengths), presences_(tracks.presences), rises_(tracks.rises), lowestKey_(lowestKey),
      consideredShare_(settings.consideredShare) {
    const KeyMatrix<ShortFloat>& strengths = tracks.strengths;
    const std::vector<float>& flux = tracks.flux;
    const std::uint32_t steps = strengths.steps();
    const auto nearby = static_cast<std::size_t>(std::lround(settings.levelNearbySeconds / stepSeconds));
    std::vector<float> loudest(steps, 0.0f);
    found_.assign(steps, 0);
    for (std::uint32_t step = 0; step < steps; ++step)
        for (std::size_t key = 0; key < strengths.keys(); ++key) {
            const float strength = fromShortFloat(strengths.at(step, key));
            loudest[step] = std::max(loudest[step], strength);
            // The count of pitches found is kept in a byte, which holds up to 255 keys a step.
            found_[step] = static_cast<std::uint8_t>(found_[step] + (strength > 0.0f));
        }
    const float strongest = loudest.empty() ? 0.0f : *std::max_element(loudest.begin(), loudest.end());
    // A fixed distance from the recording's loudest strength, so that faint passages are not
    // scaled up to full level. In a recording without any pitch it is 0, level_ stays 0 and
    // considered turns every key down.
    const auto floor = static_cast<float>(strongest * std::pow(10.0, settings.levelFloorDecibels / 20.0));
    level_ = enhanced::nearbyMaxima(loudest, nearby);
    for (float& level : level_) level = std::max(level, floor);
    const std::vector<float> fluxNearby = enhanced::nearbyMaxima(flux, nearby);
    const float largestFlux = flux.empty() ? 0.0f : *std::max_element(flux.begin(), flux.end());
    flux_.resize(flux.size());
    for (std::size_t step = 0; step < flux.size(); ++step) {
        // Where the flux nearby is tiny, a twentieth of the largest stands in for it. With a
        // largest flux of 1, a step of 0.02 that is the highest nearby gives 0.02 / 0.05 = 0.4 and
        // not 1. The test below leaves a recording without flux at 0.
        const float reference = std::max(fluxNearby[step], 0.05f * largestFlux);
        flux_[step] = reference > 0.0f ? flux[step] / reference : 0.0f;
    }
    measureTimbre(loudest, settings.timbreShare);
    measureBands(tracks.bands);
}

// Each band in decades against the loudest within bandLevelSteps, once:
// every row reads bandPatchSize of them.
void ActivationFeatures::measureBands(const KeyMatrix<ShortFloat>& bands) {
    const std::uint32_t steps = bands.steps();
    std::vector<float> loudest(steps, 0.0f);
    for (std::uint32_t step = 0; step < steps; ++step)
        for (std::size_t key = 0; key < bands.keys(); ++key)
            loudest[step] = std::max(loudest[step], fromShortFloat(bands.at(step, key)));
    const std::vector<float> level = enhanced::nearbyMaxima(loudest, bandLevelSteps);
    bandDecades_ = KeyMatrix<float>(bands.keys(), steps);
    for (std::uint32_t step = 0; step < steps; ++step) {
        // Keeps the division below defined in digital silence.
        const float reference = std::max(level[step], 1e-9f);
        for (std::size_t key = 0; key < bands.keys(); ++key) {
            const float band = fromShortFloat(bands.at(step, key));
            // A band at a tenth of the reference gives about -1. The millionth added keeps the
            // logarithm finite for an empty band, which the clamp then lifts to the floor if it
            // falls under it.
            bandDecades_.at(step, key) = std::clamp(std::log10((band + 1e-6f * reference) / reference), bandFloorDecades, 0.5f);
        }
    }
}

// Writes the bands around a key as one run of keys for an offset after another, so out needs room
// for bandPatchBelow + 1 + bandPatchAbove values an offset. There has to be at least one step, as
// the clamp's upper end is steps - 1.
void ActivationFeatures::bandPatch(std::size_t key, std::uint32_t step, float* out) const {
    const auto steps = static_cast<std::int64_t>(bandDecades_.steps());
    const auto keys = static_cast<std::int64_t>(bandDecades_.keys());
    for (const int offset : bandPatchOffsets) {
        // Past either end of the recording the first or last step is repeated, while a key outside
        // the range reads as the floor.
        const auto at = static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(step) + offset, 0, steps - 1));
        for (int apart = -bandPatchBelow; apart <= bandPatchAbove; ++apart) {
            const std::int64_t other = static_cast<std::int64_t>(key) + apart;
            *out++ = other >= 0 && other < keys ? bandDecades_.at(at, static_cast<std::size_t>(other)) : bandFloorDecades;
        }
    }
}

// An organ with a sixteen-foot rank sounds each note with its octave below,
// a flute has few even partials, a bright reed many: within one step that
// is hard to tell from a note an octave away, across the recording it is
// how the instrument sounds. Over the steps where a note clearly sounds:
// the median of how salient each related key is against the strongest
// found pitch (in decades), and the share of them with a pitch found an
// octave below and above it as well.
void ActivationFeatures::measureTimbre(const std::vector<float>& loudest, float share) {
    constexpr std::size_t relations = 4;
    const int intervals[relations] = {-12, enhanced::lowPartialIntervals[0], enhanced::lowPartialIntervals[1],
                                      enhanced::lowPartialIntervals[2]};
    std::vector<float> ratios[relations];
    std::size_t clear = 0;
    std::size_t foundBelow = 0;
    std::size_t foundAbove = 0;
    for (std::uint32_t step = 0; step < steps(); ++step) {
        // Steps whose loudest pitch is weak against the level nearby are mostly decay or noise
        // between notes and would blur the medians.
        if (!(loudest[step] > 0.0f) || loudest[step] < share * level_[step]) continue;
        const auto k = static_cast<std::int64_t>(strongestKey(strengths_, step));
        // The salience of the strongest key is the divisor for its relations, so a step where it
        // is 0 is dropped before it is counted as clear.
        const float own = presence(k, step);
        if (!(own > 0.0f)) continue;
        ++clear;
        foundBelow += strength(k - 12, step) > 0.0f;
        foundAbove += strength(k + 12, step) > 0.0f;
        for (std::size_t r = 0; r < relations; ++r) {
            const std::int64_t related = k + intervals[r];
            // A related key beyond the range is left out of the median; counted as 0 it would read
            // as -4 and make a high or low recording look poor in partials.
            if (related < 0 || related >= static_cast<std::int64_t>(keys())) continue;
            ratios[r].push_back(decades(presence(related, step), own));
        }
    }
    // Without any clear step the fallback is decades(0, 1), -4, the same value that a silent
    // related key gives.
    for (std::size_t r = 0; r < relations; ++r) timbre_[r] = medianOf(ratios[r], decades(0.0f, 1.0f));
    const auto shareOf = [&](std::size_t count) { return clear == 0 ? 0.0f : static_cast<float>(count) / clear; };
    // The two shares follow the medians, and of copies the whole of timbre_ in this order.
    timbre_[relations] = shareOf(foundBelow);
    timbre_[relations + 1] = shareOf(foundAbove);
}

// Takes signed positions and gives 0 outside the table, so that callers can look an octave down or
// some steps ahead without tests of their own. presence and rise do the same.
float ActivationFeatures::strength(std::int64_t key, std::int64_t step) const {
    if (key < 0 || key >= static_cast<std::int64_t>(keys()) || step < 0 || step >= steps()) return 0.0f;
    return fromShortFloat(strengths_.at(static_cast<std::uint32_t>(step), static_cast<std::size_t>(key)));
}

float ActivationFeatures::presence(std::int64_t key, std::int64_t step) const {
    if (key < 0 || key >= static_cast<std::int64_t>(keys()) || step < 0 || step >= steps()) return 0.0f;
    return fromShortFloat(presences_.at(static_cast<std::uint32_t>(step), static_cast<std::size_t>(key)));
}

// Undoes the byte packing that keyTracks applied with riseByte.
float ActivationFeatures::rise(std::int64_t key, std::int64_t step) const {
    if (key < 0 || key >= static_cast<std::int64_t>(keys()) || step < 0 || step >= steps()) return 0.0f;
    return riseOfByte(rises_.at(static_cast<std::uint32_t>(step), static_cast<std::size_t>(key)));
}

// The key's largest salience and strength from activationMemorySteps
// before the step up to its context, in decades against the level now.
void ActivationFeatures::remember(Window& window, std::int64_t key, std::int64_t step, float level, float* out) const {
    // The span runs from first up to but not including last, which is where the values held by
    // move begin. If the memory were 50 steps and the reach 10, step 100 would cover steps 50 to
    // 89.
    const std::int64_t first = step - activationMemorySteps;
    const std::int64_t last = step - activationReachSteps; // past the end
    const auto push = [&](std::int64_t at) {
        // Steps before the recording add nothing to the maximum.
        if (at < 0) return;
        const auto s = static_cast<std::uint32_t>(at);
        const auto k = static_cast<std::size_t>(key);
        window.presenceMemory.push(at, presences_.at(s, k));
        window.strengthMemory.push(at, strengths_.at(s, k));
    };
    // For the same key one step on, the span moves by one: with the numbers above, step 101 drops
    // step 50 and adds 90. Any other jump in key or step rebuilds it from the tables.
    if (window.memoryKey == key && window.memoryStep + 1 == step) {
        window.presenceMemory.dropBefore(first);
        window.strengthMemory.dropBefore(first);
        push(last - 1);
    } else {
        window.presenceMemory.clear();
        window.strengthMemory.clear();
        for (std::int64_t at = first; at < last; ++at) push(at);
    }
    window.memoryKey = key;
    window.memoryStep = step;
    // The maxima are kept as raw table values and divided by the level just here, so they stay
    // usable when the level changes from step to step, unlike the decades that move keeps.
    out[0] = decades(fromShortFloat(window.presenceMemory.largest()), level);
    out[1] = decades(fromShortFloat(window.strengthMemory.largest()), level);
}

// A key is worth a row if it is salient enough at this step, or if its pitch was found within
// activationContextSteps on either side, which lets in steps just before and after a found
// stretch. A step with level 0 has no rows.
bool ActivationFeatures::considered(std::size_t key, std::uint32_t step) const {
    const float level = level_[step];
    if (!(level > 0.0f)) return false;
    if (presence(static_cast<std::int64_t>(key), step) >= consideredShare_ * level) return true;
    for (int d = -activationContextSteps; d <= activationContextSteps; ++d)
        if (strength(static_cast<std::int64_t>(key), std::int64_t{step} + d) > 0.0f) return true;
    return false;
}

// Keeps the decades of a key's steps from activationReachSteps before the step onwards, with slot
// activationReachSteps holding the step itself.
void ActivationFeatures::move(Window& window, std::int64_t key, std::int64_t step, float level) const {
    const auto fill = [&](int slot) {
        const std::int64_t at = step - activationReachSteps + slot;
        window.strengths[slot] = decades(strength(key, at), level);
        window.presences[slot] = decades(presence(key, at), level);
    };
    // The stored values are decades against the level, so a new level spoils them as surely as a
    // new key does. Otherwise they shift down by one and just the last slot is computed; copying
    // towards the front is allowed for overlapping ranges.
    if (window.key == key && window.step + 1 == step && window.level == level) {
        std::copy(window.strengths + 1, window.strengths + Window::width, window.strengths);
        std::copy(window.presences + 1, window.presences + Window::width, window.presences);
        fill(Window::width - 1);
    } else {
        for (int slot = 0; slot < Window::width; ++slot) fill(slot);
    }
    window.key = key;
    window.step = step;
    window.level = level;
}

// Writes one row of features at out. Calling it for one key at consecutive steps with the same
// window lets move and remember reuse their work; other orders give the same values, but slower.
void ActivationFeatures::of(std::size_t key, std::uint32_t step, float* out, Window& window) const {
    // In silence the level is 0, and 1 takes its place so that decades can divide.
    const float level = level_[step] > 0.0f ? level_[step] : 1.0f;
    const auto k = static_cast<std::int64_t>(key);
    const auto t = static_cast<std::int64_t>(step);
    move(window, k, t, level);
    // d counts steps from the row's own and may not go beyond activationReachSteps either way.
    const auto near = [](const float* values, int d) { return values[activationReachSteps + d]; };
    std::size_t i = 0;
    for (int d = -activationContextSteps; d <= activationContextSteps; ++d) out[i++] = near(window.strengths, d);
    for (int d = -activationContextSteps; d <= activationContextSteps; ++d) out[i++] = near(window.presences, d);
    for (int d = -activationContextSteps; d <= activationContextSteps; ++d) {
        const std::int64_t at = t + d;
        out[i++] = at < 0 || at >= static_cast<std::int64_t>(flux_.size()) ? 0.0f : flux_[static_cast<std::size_t>(at)];
    }
    for (int d = -activationRiseSteps; d <= activationRiseSteps; ++d) out[i++] = rise(k, t + d);
    // The same intervals are read downwards and then upwards, first in salience and then in
    // strength. A key outside the range reads as 0 and so gives -4.
    for (int interval : enhanced::lowPartialIntervals) out[i++] = decades(presence(k - interval, t), level);
    for (int interval : enhanced::lowPartialIntervals) out[i++] = decades(presence(k + interval, t), level);
    for (int interval : enhanced::lowPartialIntervals) out[i++] = decades(strength(k - interval, t), level);
    for (int interval : enhanced::lowPartialIntervals) out[i++] = decades(strength(k + interval, t), level);
    for (int far : activationFarSteps)
        for (int side : {-1, 1}) {
            out[i++] = near(window.strengths, side * far);
            out[i++] = near(window.presences, side * far);
        }
    out[i++] = static_cast<float>(found_[step]);
    // Key 60 gives 0, key 84 gives 1 and key 36 gives -1.
    out[i++] = static_cast<float>(lowestKey_ + static_cast<int>(key) - 60) / 24.0f;
    // Writes its two values straight into the row, and i then steps over them; the timbre closes
    // the row, as memoryFirst counts on.
    remember(window, k, t, level, out + i);
    i += memoryFeatures;
    for (float relation : timbre_) out[i++] = relation;
}

namespace {

// Which features a model reads: all of them, or all but the memory (the
// models trained before it was measured).
template <std::size_t Count>
constexpr std::array<std::uint8_t, Count> featuresBut(std::size_t first, std::size_t skipped) {
    // Leaves a gap of skipped indices at first: with first 3, skipped 2 and a count of 4 the
    // result is 0, 1, 2, 5. The indices are bytes, so a row can have at most 256 features.
    std::array<std::uint8_t, Count> chosen{};
    for (std::size_t i = 0; i < Count; ++i) chosen[i] = static_cast<std::uint8_t>(i < first ? i : i + skipped);
    return chosen;
}
// With first at the count itself no index is shifted.
constexpr auto allFeatures = featuresBut<activationFeatureCount>(activationFeatureCount, 0);
// Counted back from the row's end, so it holds as long as of writes the memory and then the timbre
// last.
constexpr std::size_t memoryFirst = activationFeatureCount - timbreFeatures - memoryFeatures;
constexpr auto featuresButMemory = featuresBut<activationFeatureCount - memoryFeatures>(memoryFirst, memoryFeatures);

namespace m1 = activation_model_1;
namespace m2 = activation_model_2;
namespace m3 = activation_model_3;
namespace m4 = activation_model_4;
namespace m5 = activation_model_5;
namespace m6 = activation_model_6;
namespace m7 = activation_model_7;
namespace m8 = activation_model_8;
namespace m9 = activation_model_9;
namespace m10 = activation_model_10;

// One member of the average, its sizes taken from its arrays.
template <std::size_t Inputs, std::size_t Hidden, std::size_t Chosen>
constexpr NoteModel member(const std::array<std::uint8_t, Chosen>& features, const float (&inputMean)[Inputs],
                           const float (&inputSpread)[Inputs], const float (&firstWeights)[Inputs * Hidden],
                           const float (&firstBias)[Hidden], const float (&secondWeights)[Hidden * Hidden],
                           const float (&secondBias)[Hidden], const float (&outputWeights)[Hidden * 3],
                           const float (&outputBias)[3]) {
    static_assert(Inputs == Chosen, "a model reads the features it was trained on");
    // The row buffers in memberActivations are sized by largestHidden, so a wider layer would
    // overrun them; a layer width that is a multiple of vectorPadding leaves no partly filled
    // vector.
    static_assert(Hidden <= NoteModel::largestHidden && Hidden % enhanced::vectorPadding == 0);
    return {Inputs, features.data(), Hidden, inputMean, inputSpread, firstWeights, firstBias,
            secondWeights, secondBias, outputWeights, outputBias};
}

// Picks the eight arrays out of a model's namespace, which cannot be passed as an argument.
#define NOTE_MODEL_MEMBER(model, features)                                                                        \
    member(features, model::inputMean, model::inputSpread, model::firstWeights, model::firstBias,                 \
           model::secondWeights, model::secondBias, model::outputWeights, model::outputBias)

} // namespace

// The trained-on four, then the first four as they were (in each four the
// first two do not read the memory), then the two trained afresh on all the
// rows (the first without the memory).
const NoteModel noteModels[noteModelCount] = {
    NOTE_MODEL_MEMBER(m1, featuresButMemory), NOTE_MODEL_MEMBER(m2, featuresButMemory),
    NOTE_MODEL_MEMBER(m3, allFeatures),       NOTE_MODEL_MEMBER(m4, allFeatures),
    NOTE_MODEL_MEMBER(m5, featuresButMemory), NOTE_MODEL_MEMBER(m6, featuresButMemory),
    NOTE_MODEL_MEMBER(m7, allFeatures),       NOTE_MODEL_MEMBER(m8, allFeatures),
    NOTE_MODEL_MEMBER(m9, featuresButMemory), NOTE_MODEL_MEMBER(m10, allFeatures),
};

#undef NOTE_MODEL_MEMBER

namespace {

// A member as rows are weighed: its standardisation folded into the first
// layer, whose weights span every feature (divided by the spread, zero for
// the features it does not read) and whose bias takes off the means' share,
// so that rows of features go in as they are; its output weights
// output-major, for dot products in vector lanes.
struct FoldedMember {
    std::size_t hidden = 0;
    std::vector<float> firstWeights; // activationFeatureCount x hidden
    std::vector<float> firstBias;
    // Borrowed from the NoteModel, since the second layer is used as it is; the first and the
    // output weights are rearranged and so owned here.
    const float* secondWeights = nullptr;
    const float* secondBias = nullptr;
    std::vector<float> outputWeights; // 3 x hidden
    const float* outputBias = nullptr;
};

// Folding moves the standardisation into the weights: with mean 2, spread 4, weight 8 and bias 1,
// the weight becomes 2 and the bias 1 - 4 = -3. An input of 6 then gives 9 either way.
FoldedMember folded(const NoteModel& model) {
    FoldedMember member;
    member.hidden = model.hidden;
    // Zeros first, so that a feature the model does not read has no effect on the result.
    member.firstWeights.assign(activationFeatureCount * model.hidden, 0.0f);
    member.firstBias.resize(model.hidden);
    foldStandardisation(model.inputs, model.hidden, model.inputMean, model.inputSpread, model.firstWeights, model.firstBias,
                        model.features, model.hidden, 0, member.firstWeights.data(), member.firstBias.data());
    member.secondWeights = model.secondWeights;
    member.secondBias = model.secondBias;
    member.outputWeights.resize(3 * model.hidden);
    // Turns hidden x 3 into 3 x hidden. With 8 hidden units, the weight of unit 2 for output 1
    // moves from place 7 to place 10.
    for (std::size_t h = 0; h < model.hidden; ++h)
        for (std::size_t o = 0; o < 3; ++o) member.outputWeights[o * model.hidden + h] = model.outputWeights[h * 3 + o];
    member.outputBias = model.outputBias;
    return member;
}

// Built on the first call and shared from then on; the language lets one thread initialise a local
// static while others wait.
const std::array<FoldedMember, noteModelCount>& foldedMembers() {
    static const std::array<FoldedMember, noteModelCount> members = [] {
        std::array<FoldedMember, noteModelCount> all;
        for (std::size_t m = 0; m < noteModelCount; ++m) all[m] = folded(noteModels[m]);
        return all;
    }();
    return members;
}

// One member's probabilities for rows of features.
void memberActivations(const FoldedMember& member, const float* features, std::size_t rows, Activation* out) {
    // These buffers hold activationBatchRows rows, so rows may not be more than that;
    // noteActivations cuts its input to fit.
    float first[activationBatchRows * NoteModel::largestHidden];
    enhanced::tanhLayer(features, rows, activationFeatureCount, member.firstWeights.data(), member.firstBias.data(),
                        member.hidden, first);
    float second[activationBatchRows * NoteModel::largestHidden];
    enhanced::tanhLayer(first, rows, member.hidden, member.secondWeights, member.secondBias, member.hidden, second);
    float logits[activationBatchRows * 3];
    enhanced::linearLayer(second, rows, member.hidden, member.outputWeights.data(), member.outputBias, 3, logits);
    // Applied to each output by itself, so the three probabilities need not add up to 1.
    const auto logistic = [](float x) { return 1.0f / (1.0f + std::exp(-x)); };
    // The model's outputs are sounding, onset, offset.
    for (std::size_t r = 0; r < rows; ++r)
        out[r] = {logistic(logits[r * 3 + 1]), logistic(logits[r * 3]), logistic(logits[r * 3 + 2])};
}

} // namespace

// Takes the inputs in the member's own order and number, spreads them over a full row by its
// feature indices and weighs that as a batch of one. Places it does not read stay 0.
Activation memberActivation(std::size_t member, const float* inputs) {
    const NoteModel& model = noteModels[member];
    float features[activationFeatureCount] = {};
    for (std::size_t i = 0; i < model.inputs; ++i) features[model.features[i]] = inputs[i];
    Activation activation;
    memberActivations(foldedMembers()[member], features, 1, &activation);
    return activation;
}

void noteActivations(const float* features, std::size_t rows, Activation* out) {
    // More rows than a batch are weighed a batch after another.
    for (; rows > activationBatchRows; rows -= activationBatchRows) {
        // Exactly one batch, so the inner call does not enter this loop again. With batches of 16,
        // 40 rows would go as 16, 16 and then 8 below.
        noteActivations(features, activationBatchRows, out);
        features += activationBatchRows * activationFeatureCount;
        out += activationBatchRows;
    }
    Activation sums[activationBatchRows];
    for (std::size_t m = 0; m < noteModelCount; ++m) {
        Activation ones[activationBatchRows];
        memberActivations(foldedMembers()[m], features, rows, ones);
        // The offset is averaged over the first offsetModelCount members alone and divided by that
        // number, so the order of noteModels decides which members have a say in it.
        const bool ends = m < offsetModelCount;
        for (std::size_t r = 0; r < rows; ++r) {
            sums[r].onset += ones[r].onset;
            sums[r].sounding += ones[r].sounding;
            if (ends) sums[r].offset += ones[r].offset;
        }
    }
    constexpr float share = 1.0f / noteModelCount;
    constexpr float offsetShare = 1.0f / offsetModelCount;
    for (std::size_t r = 0; r < rows; ++r)
        out[r] = {sums[r].onset * share, sums[r].sounding * share, sums[r].offset * offsetShare};
}

// A batch of one row, which gives the same average as a row within a larger batch.
Activation noteActivation(const float* features) {
    Activation activation;
    noteActivations(features, 1, &activation);
    return activation;
}
