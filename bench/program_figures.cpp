// Whole-program figures: wall time and peak resident memory of the built
// wav2midi transcribing a 10-minute 48 kHz stereo recording (55-1760 Hz,
// 24 tones per octave, frames of 0.1 s), as a user runs it: the median and
// the range of several runs, each a process of its own.
//
//   program_figures WAV2MIDI [runs] [extra options...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/LongRecording.h"
#include "bench/ProcessRuns.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: program_figures WAV2MIDI [runs] [extra options...]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("program_figures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "long.wav").string();
    writeLongRecording(input, 600.0);
    std::vector<std::string> arguments = {argv[1], "-q", "--min", "55", "--max", "1760", "--tones", "24",
                                          "-o", (folder / "long.mid").string()};
    for (int i = 3; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(input);

    runOnce(arguments); // warm-up: the file into the page cache
    std::vector<double> seconds, megabytes;
    for (int r = 0; r < runs; ++r) {
        const Run run = runOnce(arguments);
        seconds.push_back(run.seconds);
        megabytes.push_back(run.megabytes);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(megabytes.begin(), megabytes.end());
    std::printf("10-minute 48 kHz stereo file, %d runs\n", runs);
    std::printf("wall time:  median %.3f s (%.3f to %.3f)\n", seconds[runs / 2], seconds.front(), seconds.back());
    std::printf("peak RSS:   median %.1f MB (%.1f to %.1f)\n", megabytes[runs / 2], megabytes.front(), megabytes.back());
    std::filesystem::remove_all(folder);
    return 0;
}
