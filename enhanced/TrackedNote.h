#pragma once

#include <cstdint>

// A note found in the key tracks, in analysis steps.
struct TrackedNote {
    int key = 0;
    double onsetStep = 0.0;      // where it begins, in steps (may be fractional)
    std::uint32_t firstStep = 0; // the first step it was found in
    std::uint32_t lastStep = 0;  // its last sounding step
    float peak = 0.0f;           // largest strength
};
