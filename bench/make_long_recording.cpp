// Writes the long stereo recording that the whole-program figures use.
//   make_long_recording FILE [seconds] [rate]    (default 600 s at 48 kHz)
#include <cstdio>
#include <cstdlib>

#include "bench/LongRecording.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_long_recording FILE [seconds] [rate]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 600.0;
    const unsigned rate = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 48000;
    return writeLongRecording(argv[1], seconds, rate) ? 0 : 1;
}
