#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/SampleFormat.h"

// Turns the first sample of each of count frames (frameBytes apart) into the
// 16-bit value of the same signal:
// - integers of one byte are unsigned: (x - 128) * 256;
// - wider integers are signed and left-justified: their top two bytes;
// - floating-point x becomes x * 32768, rounded to nearest and limited to
//   -32768..32767; NaN becomes 0.
void convertFirstChannel(const unsigned char* frames, std::size_t count, std::size_t frameBytes,
                         const SampleEncoding& encoding, std::int16_t* target);
