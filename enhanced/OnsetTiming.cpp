/*
 * Moves a note's onset by a learned, limited shift. placeOnset gathers the key's probabilities
 * around the first step, has the network estimate a shift from them and adds it to onsetStep;
 * firstStep stays as it was. The features depend on onsetStep, so a second call would shift the
 * note again.
 */
#include "enhanced/OnsetTiming.h"

#include <algorithm>
#include <cstdint>

#include "enhanced/OnsetTimingModel.h"
#include "enhanced/SmallNetwork.h"

void onsetTimingFeatures(const KeyActivations& activations, const TrackedNote& note, float* features) {
    const auto count = static_cast<std::int64_t>(activations.onset.size());
    const auto at = [&](const std::vector<float>& values, std::int64_t step) {
        return step >= 0 && step < count ? values[static_cast<std::size_t>(step)] : 0.0f;
    };
    std::size_t i = 0;
    // Thirteen onset values come first, then thirteen sounding ones. The signed cast lets a window
    // start before step 0.
    for (const std::vector<float>* values : {&activations.onset, &activations.sounding})
        for (int d = -onsetTimingContextSteps; d <= onsetTimingContextSteps; ++d)
            features[i++] = at(*values, static_cast<std::int64_t>(note.firstStep) + d);
    features[i] = static_cast<float>(note.onsetStep - note.firstStep);
}

double onsetShiftSteps(const float* features) {
    using namespace onset_timing_model;
    static_assert(onset_timing_model::inputs == onsetTimingFeatureCount);
    static constexpr SmallNetwork network{onset_timing_model::inputs, onset_timing_model::hidden, inputMean, inputSpread,
                                          hiddenWeights, hiddenBias, outputWeights, outputBias};
    return networkOutput(network, features);
}

void placeOnset(TrackedNote& note, const KeyActivations& activations, double stepSeconds,
                const OnsetTimingSettings& settings) {
    float features[onsetTimingFeatureCount];
    onsetTimingFeatures(activations, note, features);
    // With steps of 0.02 s the limit is 5 steps, so an estimate of 7.3 moves the onset by 5.
    const double largest = settings.largestShiftSeconds / stepSeconds;
    note.onsetStep = std::max(0.0, note.onsetStep + std::clamp(onsetShiftSteps(features), -largest, largest));
}
