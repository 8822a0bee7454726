#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "enhanced/OnsetTiming.h"
#include "enhanced/OnsetTimingGolden.h"

namespace {

constexpr double stepSeconds = 0.02;
constexpr std::size_t context = 2 * onsetTimingContextSteps + 1;

// Activations of one key around a note decoded at step 20: the onset and
// sounding probabilities of the thirteen steps centred on it.
KeyActivations around(const float (&onset)[context], const float (&sounding)[context]) {
    KeyActivations activations{std::vector<float>(40, 0.0f), std::vector<float>(40, 0.0f), std::vector<float>(40, 0.0f)};
    for (std::size_t i = 0; i < context; ++i) {
        activations.onset[20 - onsetTimingContextSteps + i] = onset[i];
        activations.sounding[20 - onsetTimingContextSteps + i] = sounding[i];
    }
    return activations;
}

TrackedNote noteAt(std::uint32_t step) {
    TrackedNote note;
    note.key = 60;
    note.onsetStep = step;
    note.firstStep = step;
    note.lastStep = step + 10;
    return note;
}

// The median probabilities of training renders' notes (train/onset_timing.py's
// rows): piano notes whose peak lay on the written onset, and bowed notes
// that began 60-80 ms before their peak (the sound already swelled when the
// model was surest) or after it (a scrape before the tone).
constexpr float struckOnset[context] = {0, 0, 0, 0, 0.01f, 0.30f, 0.76f, 0.32f, 0, 0, 0, 0, 0};
constexpr float struckSounding[context] = {0.01f, 0.02f, 0.01f, 0.02f, 0.04f, 0.06f, 0.56f, 0.97f, 0.98f, 0.97f, 0.97f, 0.98f, 0.97f};
constexpr float swelledOnset[context] = {0, 0.01f, 0.01f, 0.03f, 0.07f, 0.13f, 0.23f, 0.10f, 0.03f, 0.01f, 0, 0, 0};
constexpr float swelledSounding[context] = {0.01f, 0.03f, 0.06f, 0.11f, 0.19f, 0.33f, 0.55f, 0.75f, 0.80f, 0.83f, 0.82f, 0.83f, 0.86f};
constexpr float scrapedOnset[context] = {0, 0, 0, 0, 0.01f, 0.08f, 0.22f, 0.09f, 0.07f, 0.11f, 0.15f, 0.07f, 0.01f};
constexpr float scrapedSounding[context] = {0, 0.01f, 0.01f, 0.01f, 0.03f, 0.06f, 0.23f, 0.32f, 0.40f, 0.48f, 0.64f, 0.82f, 0.91f};

double placed(const KeyActivations& activations, const OnsetTimingSettings& settings = {}) {
    TrackedNote note = noteAt(20);
    placeOnset(note, activations, stepSeconds, settings);
    return note.onsetStep - 20.0;
}

} // namespace

// A struck note stays at its peak; a swelled bow's start moves before it,
// a scraped one's after it; never further than the largest shift.
TEST(OnsetTiming, MovesSlowAttacksTowardsTheirStart) {
    EXPECT_NEAR(placed(around(struckOnset, struckSounding)), 0.0, 0.2);
    EXPECT_LT(placed(around(swelledOnset, swelledSounding)), -0.3);
    EXPECT_GT(placed(around(scrapedOnset, scrapedSounding)), 0.5);
    OnsetTimingSettings narrow;
    narrow.largestShiftSeconds = 0.01;
    EXPECT_DOUBLE_EQ(placed(around(scrapedOnset, scrapedSounding), narrow), 0.5);
}

// A note at the recording's first step reads zeros before it and never
// begins before the recording.
TEST(OnsetTiming, NeverBeforeTheRecording) {
    KeyActivations activations{std::vector<float>(10, 0.0f), std::vector<float>(10, 0.9f), std::vector<float>(10, 0.0f)};
    activations.onset[0] = 0.3f;
    TrackedNote note = noteAt(0);
    float features[onsetTimingFeatureCount];
    onsetTimingFeatures(activations, note, features);
    EXPECT_EQ(features[onsetTimingContextSteps - 1], 0.0f);
    EXPECT_EQ(features[onsetTimingContextSteps], 0.3f);
    EXPECT_EQ(features[context + onsetTimingContextSteps], 0.9f);
    placeOnset(note, activations, stepSeconds);
    EXPECT_GE(note.onsetStep, 0.0);
}

// The C++ inference gives what the training script computed.
TEST(OnsetTiming, MatchesTheTrainingScript) {
    static_assert(std::size(onset_timing_golden::inputs) == std::size(onset_timing_golden::shifts));
    for (std::size_t i = 0; i < std::size(onset_timing_golden::shifts); ++i)
        EXPECT_NEAR(onsetShiftSteps(onset_timing_golden::inputs[i]), onset_timing_golden::shifts[i], 1e-5) << i;
}
