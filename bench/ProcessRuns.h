#pragma once

#include <string>
#include <vector>

// One run of a program as its own process: wall time from fork to exit and
// the peak resident memory the kernel counted.
struct Run {
    double seconds;
    double megabytes;
};

Run runOnce(std::vector<std::string> arguments);

// Median, lowest and highest of some figures.
struct Spread {
    double median;
    double lowest;
    double highest;
};

Spread spreadOf(std::vector<double> values);
