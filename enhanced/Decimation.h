#pragma once

#include <cstdint>
#include <vector>

// The recording at a lower sample rate for the enhanced analysis, which
// looks at partials up to a few kilohertz only: low-pass filtered and every
// factor-th sample kept, as floats.
struct DecimatedSignal {
    std::vector<float> samples;
    std::uint32_t sampleRate = 0;
};

// The largest factor that keeps the rate at or above minimumRate (1 keeps
// the recording as it is).
DecimatedSignal decimate(const std::vector<float>& samples, std::uint32_t sampleRate, double minimumRate);
