/*
 * Each output is the change in the input plus the last output shrunk by pole_, so a constant input
 * fades out; the state carries over between calls.
 */
#include "enhanced/DcRemoval.h"

#include <cmath>
#include <numbers>

// A rate of 0 gives a pole of 0 rather than a division by zero.
DcRemover::DcRemover(std::uint32_t sampleRate, const DcSettings& settings)
    : pole_(sampleRate == 0 ? 0.0 : std::exp(-2.0 * std::numbers::pi * settings.cornerHz / sampleRate)) {}

void DcRemover::remove(float* samples, std::size_t count) {
    if (count > 0 && !started_) {
        lastInput_ = samples[0];
        started_ = true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double input = samples[i];
        lastOutput_ = input - lastInput_ + pole_ * lastOutput_;
        lastInput_ = input;
        samples[i] = static_cast<float>(lastOutput_);
    }
}
