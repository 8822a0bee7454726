/*
 * Reduces a recording to its analysis-rate signal while it streams through, so the full-rate
 * samples need not be kept. begin sets up the decimator and DC remover, each take passes one block
 * through both and appends the result, and finish flushes what the decimator still holds. The
 * feedBlocks overloads drive any sink the same way from a recording already in memory.
 */
#include "core/EnhancedReading.h"

#include <algorithm>
#include <cmath>

#include "enhanced/AnalysisFrame.h"
#include "wave/WaveFile.h"

void EnhancedReading::begin(std::uint32_t sampleRate, std::uint16_t, std::uint64_t expectedSamples) {
    sampleRate_ = sampleRate;
    decimator_.emplace(sampleRate, enhanced::analysisRate);
    signal_ = CompactSignal{};
    signal_.sampleRate = decimator_->outputRate();
    dcRemover_.emplace(signal_.sampleRate);
    // Only a hint: a header may promise more than comes.
    const std::uint64_t factor = std::max<std::uint32_t>(1, sampleRate / std::max<std::uint32_t>(1, signal_.sampleRate));
    // Capped at 2^30 values while still a double: the default of 1e9 seconds would otherwise ask
    // for an absurd reserve.
    const double mostHeld = std::min(mostHeldSeconds_ * signal_.sampleRate, double(std::uint64_t{1} << 30));
    signal_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expectedSamples / factor, static_cast<std::uint64_t>(mostHeld))));
}

void EnhancedReading::take(const float* samples, std::size_t count) {
    // Measured before decimation, whose filtering can change the peaks.
    for (std::size_t i = 0; i < count; ++i) loudest_ = std::max(loudest_, std::fabs(samples[i]));
    count_ += count;
    decimator_->push(samples, count);
    DecimatedSignal ready = decimator_->takeReady();
    dcRemover_->remove(ready.samples.data(), ready.samples.size());
    signal_.append(ready.samples.data(), ready.samples.size());
}

DecimatedRecording EnhancedReading::finish() {
    DecimatedRecording recording;
    recording.sampleRate = sampleRate_;
    recording.sampleCount = count_;
    // Anything below 0.5 rounds to 0, which EnhancedTranscriber reports as a silent recording.
    recording.loudestSample = static_cast<int>(std::lround(std::min(loudest_, 32768.0f)));
    // Without a begin there is no decimator, and the result stays empty with rate 0.
    if (decimator_) {
        DecimatedSignal rest = decimator_->finish();
        dcRemover_->remove(rest.samples.data(), rest.samples.size());
        signal_.append(rest.samples.data(), rest.samples.size());
        recording.signal = std::move(signal_);
    }
    return recording;
}

// Blocks of a recording held whole: the decimator keeps a copy of what it
// has not filtered yet, so whole recordings go in as readers give them.
constexpr std::size_t samplesPerBlock = std::size_t{1} << 18;

void feedBlocks(const AudioSignal& recording, SampleSink& sink) {
    sink.begin(recording.sampleRate, recording.channels, recording.samples.size());
    // 600000 samples go in as 262144, 262144 and 75712; an empty recording gets begin but no take.
    for (std::size_t at = 0; at < recording.samples.size(); at += samplesPerBlock)
        sink.take(recording.samples.data() + at, std::min(samplesPerBlock, recording.samples.size() - at));
}

void feedBlocks(const WaveFile& wave, SampleSink& sink) {
    // A negative channel count becomes 0 first, as the cast would turn -1 into 65535.
    sink.begin(wave.sampleRate, static_cast<std::uint16_t>(std::max<int>(0, wave.channels)), wave.sampleCount);
    std::vector<float> block;
    for (std::size_t at = 0; at < wave.sampleCount; at += samplesPerBlock) {
        const std::size_t count = std::min<std::size_t>(samplesPerBlock, wave.sampleCount - at);
        // Converted without scaling, so the floats stay in 16-bit units.
        block.assign(wave.samples.begin() + static_cast<std::ptrdiff_t>(at),
                     wave.samples.begin() + static_cast<std::ptrdiff_t>(at + count));
        sink.take(block.data(), count);
    }
}
