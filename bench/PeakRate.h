#pragma once

#include <string>

// The multiply-add rate one core reaches with the instruction set Highway
// chooses (or the one set for the test), in separate multiplies and adds of
// doubles as the correlation does them, with every operand in registers or
// the first-level cache: the ceiling for the correlation on this machine.
struct PeakRate {
    std::string target;            // the instruction set measured
    double multiplyAddsPerSecond;  // per core
};

PeakRate measurePeakRate();
