#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/SampleFormat.h"

// Which channel of a recording is read: one of them, or the mix of all.
struct ChannelChoice {
    static constexpr int mixed = 0;
    int channel = 1; // 1-based; mixed (0) averages every channel

    static ChannelChoice mix() { return ChannelChoice{mixed}; }
    bool isMix() const { return channel == mixed; }
};

// Throws std::runtime_error when channel is not one of a recording's
// channels (a recording with none is read as one).
void requireChannel(ChannelChoice channel, int channels);

// How the frames of a block are laid out: channels samples of one encoding.
struct FrameLayout {
    SampleEncoding encoding;
    std::size_t channels = 1;

    std::size_t frameBytes() const { return encoding.containerBytes * channels; }
};

// Turns the chosen sample of each of count frames into the 16-bit value of
// the same signal:
// - integers of one byte are unsigned: (x - 128) * 256;
// - wider integers are signed and left-justified: their top two bytes;
// - floating-point x becomes x * 32768, rounded to nearest and limited to
//   -32768..32767; NaN becomes 0;
// - the mix is the mean of the channels at full precision, then rounded to
//   nearest and limited as floating-point samples are.
// The channel must be one the layout has (or the mix).
void convertTo16Bit(const unsigned char* frames, std::size_t count, const FrameLayout& layout, ChannelChoice channel,
                    std::int16_t* target);

// The same signal at full precision, in 16-bit units (full scale is 32768,
// so a 16-bit recording keeps its values exactly): integers are scaled,
// not cut to their top bytes; floating-point values are limited to
// -32768..32768 and NaN becomes 0.
void convertToFloat(const unsigned char* frames, std::size_t count, const FrameLayout& layout, ChannelChoice channel,
                    float* target);
