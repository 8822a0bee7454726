#pragma once

#include <cstdint>
#include <optional>

#include "enhanced/CompactSignal.h"
#include "enhanced/Decimation.h"
#include "wave/AudioSignal.h"

// What the enhanced analysis needs of a recording: its signal at the
// analysis rate, and of the full-rate signal only its rate, length and
// loudest value.
struct DecimatedRecording {
    CompactSignal signal;
    std::uint32_t sampleRate = 0;  // of the recording, samples per second
    std::uint32_t sampleCount = 0; // of the recording
    int loudestSample = 0;         // largest |sample|, 16-bit units
};

// Takes a recording block by block while it is read and keeps only its
// decimated form, so that the enhanced analysis holds a fraction of the
// recording however long it is (an eighth or less of its float samples).
class EnhancedReading : public SampleSink {
public:
    void begin(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t expectedSamples) override;
    void take(const float* samples, std::size_t count) override;
    // Every block has come; the reading is spent.
    DecimatedRecording finish();

private:
    std::optional<Decimator> decimator_;
    CompactSignal signal_;
    std::uint32_t sampleRate_ = 0;
    std::uint64_t count_ = 0;
    float loudest_ = 0.0f;
};

// The same for a recording held whole, at full precision or as 16-bit values.
DecimatedRecording decimatedRecording(const AudioSignal& recording);
DecimatedRecording decimatedRecording(const struct WaveFile& wave);
