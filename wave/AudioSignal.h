#pragma once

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
