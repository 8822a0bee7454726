#pragma once

#include <cstddef>

#include "enhanced/NoteDecoding.h"
#include "enhanced/TrackedNote.h"

// Where a decoded note begins. The note model's onset probability peaks
// where an attack is clearest: at a piano's stroke that is the written
// onset, but a bowed string swells for a tenth of a second and its peak
// may lie a few steps after the bow's start (or, where the model heard the
// bow's first scrape, before the tone). A small network reads the key's
// onset and sounding probabilities around the peak and estimates how far
// the note's start lies from it.
inline constexpr int onsetTimingContextSteps = 6; // either side of the peak
inline constexpr std::size_t onsetTimingFeatureCount = 2 * (2 * onsetTimingContextSteps + 1) + 1;

struct OnsetTimingSettings {
    // The network learnt from starts at most this far from the peak (a
    // written onset further away was another note's): of the training's
    // bowed notes, 0.93 began within the scoring's 50 ms of their peak and
    // most others up to 0.1 s after or before it.
    double largestShiftSeconds = 0.1;
};

// The onset probabilities of the steps around the note's first step, its
// sounding probabilities there (0 beyond the recording), and where between
// steps the peak lies.
void onsetTimingFeatures(const KeyActivations& activations, const TrackedNote& note, float* features);

// How many steps (fractional, negative where earlier) the note's start lies
// from its onset peak, as the network estimates it from the features.
double onsetShiftSteps(const float* features);

// The note's onset moved to where its start is estimated to lie, by at most
// the largest shift and never before the recording.
void placeOnset(TrackedNote& note, const KeyActivations& activations, double stepSeconds,
                const OnsetTimingSettings& settings = {});
