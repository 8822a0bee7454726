#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The recording at a lower sample rate for the enhanced analysis, which
// looks at partials up to a few kilohertz only: low-pass filtered and every
// factor-th sample kept, as floats.
struct DecimatedSignal {
    std::vector<float> samples;
    std::uint32_t sampleRate = 0;
};

// Decimates a recording as it is read, block by block, so that only the
// lower-rate signal is ever held whole: the largest factor that keeps the
// rate at or above minimumRate (1 keeps the recording as it is). Output k
// is the filter over the samples around k * factor, zeros beyond the
// recording's ends; it is computed as soon as its samples have come, the
// same values whatever the blocks.
class Decimator {
public:
    Decimator(std::uint32_t sampleRate, double minimumRate);

    // Samples per second of the outputs.
    std::uint32_t outputRate() const { return result_.sampleRate; }
    void push(const float* samples, std::size_t count);
    // The outputs computed since the last call, so a reader can store them
    // its own way; later calls and finish() give only what follows.
    DecimatedSignal takeReady();
    // The signal of every sample pushed (since the last takeReady); the
    // decimator is spent.
    DecimatedSignal finish();

private:
    void filterReady(std::uint64_t available);

    int factor_;
    std::vector<float> taps_;
    std::int64_t half_;              // taps before the centre
    std::vector<float> pending_;     // input from pendingStart_ on
    std::int64_t pendingStart_;      // input index of pending_[0] (negative: leading zeros)
    std::uint64_t pushed_ = 0;       // input samples so far
    std::size_t taken_ = 0;          // outputs handed out by takeReady
    DecimatedSignal result_;
};

// The whole recording at once: a Decimator fed in one block.
DecimatedSignal decimate(const std::vector<float>& samples, std::uint32_t sampleRate, double minimumRate);
