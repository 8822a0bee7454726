#pragma once

#include <cstdint>
#include <optional>

#include "enhanced/CompactSignal.h"
#include "enhanced/DcRemoval.h"
#include "enhanced/Decimation.h"
#include "wave/AudioSignal.h"

// What the enhanced analysis needs of a recording: its signal at the
// analysis rate, and of the full-rate signal only its rate, length and
// loudest value.
struct DecimatedRecording {
    CompactSignal signal;
    std::uint32_t sampleRate = 0;  // of the recording, samples per second
    std::uint64_t sampleCount = 0; // of the recording (a day at 48 kHz passes 32 bits)
    int loudestSample = 0;         // largest |sample|, 16-bit units
};

// Takes a recording block by block while it is read and keeps only its
// decimated form (an eighth or less of its float samples); a holder that
// analyses it a segment at a time forgets what it no longer needs.
class EnhancedReading : public SampleSink {
public:
    // mostHeldSeconds: the most signal held at once (a hint for what to
    // reserve) when the holder forgets what it has read.
    explicit EnhancedReading(double mostHeldSeconds = 1e9) : mostHeldSeconds_(mostHeldSeconds) {}

    void begin(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t expectedSamples) override;
    void take(const float* samples, std::size_t count) override;
    // The analysis-rate signal held: from the first value not forgotten on.
    const CompactSignal& held() const { return signal_; }
    // Forgets the first count values held (a multiple of the signal's blocks).
    void forget(std::size_t count) { signal_.forget(count); }
    // Every block has come; the reading is spent. The signal is what is held.
    DecimatedRecording finish();

private:
    double mostHeldSeconds_;
    std::optional<Decimator> decimator_;
    std::optional<DcRemover> dcRemover_;
    CompactSignal signal_;
    std::uint32_t sampleRate_ = 0;
    std::uint64_t count_ = 0;
    float loudest_ = 0.0f;
};

// A recording held whole, at full precision or as 16-bit values, given to
// sink block by block as a reader would.
void feedBlocks(const AudioSignal& recording, SampleSink& sink);
void feedBlocks(const struct WaveFile& wave, SampleSink& sink);
