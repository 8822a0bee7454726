#include "core/EnhancedReading.h"

#include <algorithm>
#include <cmath>

#include "enhanced/EnhancedConstants.h"

void EnhancedReading::begin(std::uint32_t sampleRate, std::uint16_t, std::uint64_t expectedSamples) {
    sampleRate_ = sampleRate;
    decimator_.emplace(sampleRate, enhanced::analysisRate);
    decimator_->reserve(expectedSamples);
}

void EnhancedReading::take(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) loudest_ = std::max(loudest_, std::fabs(samples[i]));
    count_ += count;
    decimator_->push(samples, count);
}

DecimatedRecording EnhancedReading::finish() {
    DecimatedRecording recording;
    recording.sampleRate = sampleRate_;
    recording.sampleCount = static_cast<std::uint32_t>(count_);
    recording.loudestSample = static_cast<int>(std::lround(std::min(loudest_, 32768.0f)));
    if (decimator_) recording.signal = decimator_->finish();
    return recording;
}

DecimatedRecording decimatedRecording(const AudioSignal& recording) {
    EnhancedReading reading;
    reading.begin(recording.sampleRate, recording.channels, recording.samples.size());
    reading.take(recording.samples.data(), recording.samples.size());
    return reading.finish();
}
