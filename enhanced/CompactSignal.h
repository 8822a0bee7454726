#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The analysis-rate signal as the enhanced analysis keeps it for a whole
// recording, or a long one's segment: 16-bit values in short blocks, each
// block with its own scale (its largest magnitude over 32767). Half the
// memory of floats, and every
// value within 2^-16 of its block's peak, some 96 dB under it - far below
// what the noise gate lets through - however quiet the recording.
class CompactSignal {
public:
    static constexpr std::size_t blockLength = 256; // 16 ms at 16 kHz: an attack after silence keeps its detail

    std::uint32_t sampleRate = 0;

    // Room for about count values (a hint).
    void reserve(std::size_t count);
    void append(const float* values, std::size_t count);
    std::size_t size() const { return stored_ + tail_.size(); }
    // count values from first on into out; zeros where the signal has none.
    void copy(std::int64_t first, std::size_t count, float* out) const;
    // Every value, for small signals and tests.
    std::vector<float> values() const;
    // The RMS of the values, leaving out the blocks whose mean square is
    // under restShare of the loudest block's (the rests).
    double rmsLevel(double restShare = 0.0) const;

    // count values from first on (a multiple of blockLength) as a signal of
    // their own, every value the same.
    CompactSignal part(std::size_t first, std::size_t count) const;
    // Forgets the first count values (a multiple of blockLength): positions
    // count from there on.
    void forget(std::size_t count);

private:
    void seal();

    std::vector<std::int16_t> codes_;
    std::vector<float> scales_; // one a sealed block
    std::size_t stored_ = 0;    // values in sealed blocks
    std::vector<float> tail_;   // the block being filled, as floats
};

// A signal held as floats, compacted.
CompactSignal compacted(const std::vector<float>& samples, std::uint32_t sampleRate);
