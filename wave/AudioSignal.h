#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A recording at full precision, as the enhanced analysis hears it: one
// channel or the mix of all, in 16-bit units (full scale is 32768, so the
// values of a 16-bit recording are kept exactly, and a quiet 24-bit or
// floating-point recording keeps its low bits).
struct AudioSignal {
    std::uint32_t sampleRate = 0; // samples per second
    std::uint16_t channels = 0;   // channels of the recording it was read from
    std::vector<float> samples;
};

// Receives a recording at full precision (as in AudioSignal) block by block
// while it is read, so that a reader need not hold it whole.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // Before the first block: the rate, the recording's channels and about
    // how many samples will come (0 when not known; only a hint).
    virtual void begin(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t expectedSamples) = 0;
    virtual void take(const float* samples, std::size_t count) = 0;
};

// Keeps every sample: the whole recording as an AudioSignal.
class SignalCollector : public SampleSink {
public:
    explicit SignalCollector(AudioSignal& signal) : signal_(signal) {}
    void begin(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t expectedSamples) override {
        signal_.sampleRate = sampleRate;
        signal_.channels = channels;
        signal_.samples.reserve(static_cast<std::size_t>(expectedSamples));
    }
    void take(const float* samples, std::size_t count) override {
        signal_.samples.insert(signal_.samples.end(), samples, samples + count);
    }

private:
    AudioSignal& signal_;
};
