#pragma once

// Of a pitch the estimator found and the pitches an octave below and above
// it, the one that sounds: 0 below, 1 the pitch found, 2 above, by the
// trained model (enhanced/OctaveChoiceModel.h) over its features
// (PitchEstimator's octaveFeatures), among the sides the grid has.
// probabilities, when given, receives the model's three.
int octaveChoice(const float* features, bool hasBelow, bool hasAbove, double* probabilities = nullptr);
