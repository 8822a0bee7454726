#pragma once

#include <cstddef>
#include <cstdint>

// A constant offset in the signal (a sound card's or a converter's DC) is
// no sound, yet it raises the recording's level, against which the flux and
// the keys' rises are compressed, and leaks into the lowest keys'
// spectrum. Held-out renders with an offset of 0.01 (40 dB under full
// scale, 20 dB under the music's peaks) gave note F1 0.884 against 0.905
// without; 0.05 0.773, 0.1 0.722.
struct DcSettings {
    // A one-pole high-pass (the usual DC blocker) with its corner this low:
    // A0's 27.5 Hz keeps 99.7 % of its amplitude, and an offset that
    // changes settles within a quarter of a second.
    double cornerHz = 2.0;
};

// Takes the offset out of a signal as it comes, block by block: the same
// values whatever the blocks. The first value is taken as the offset the
// signal begins with, so that a recording that starts off zero does not
// begin with a thump.
class DcRemover {
public:
    DcRemover(std::uint32_t sampleRate, const DcSettings& settings = {});

    void remove(float* samples, std::size_t count);

private:
    double pole_;
    double lastInput_ = 0.0;
    double lastOutput_ = 0.0;
    bool started_ = false;
};
