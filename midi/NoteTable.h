#pragma once

#include <array>
#include <optional>

// One row of the frequency-to-key table: frequencies strictly between the
// bounds (Hz) belong to the key.
struct KeyRange {
    double lower;
    double upper;
    int key;
};

// Keys 20 to 110 in ascending order. Keys 20 to 34 have narrow windows
// around their pitch; from key 35 on the ranges are contiguous but for small
// gaps, and keys 105 and 106 overlap, where the first row wins.
extern const std::array<KeyRange, 91> keyRanges;

// Key of the first row that strictly holds frequency; none between the rows.
std::optional<int> tableKey(double frequency);
