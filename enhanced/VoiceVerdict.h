#pragma once

// Whether a pitch whose partials could all be those of a pitch found
// before it in the frame is a voice of its own (an octave doubled in a
// chord) rather than that pitch's partials: the probability the trained
// model (enhanced/VoiceVerdictModel.h) gives its features (voiceFeatures).
double voiceProbability(const float* features);
