// Whole-program figures for a short recording: the built wav2midi against
// the literal design (literal_transcriber) on 30 s of 44.1 kHz mono notes
// and chords at 55-1760 Hz, 12 tones per octave, frames of 0.1 s, each run
// a process of its own, start-up and reading included. Prints the medians,
// their ranges and the ratio of the medians.
//
//   short_figures WAV2MIDI LITERAL_TRANSCRIBER [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/LongRecording.h"
#include "bench/ProcessRuns.h"

namespace {

Spread timeRuns(const std::vector<std::string>& arguments, int runs) {
    runOnce(arguments); // warm-up: the program and the file into the page cache
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) seconds.push_back(runOnce(arguments).seconds);
    return spreadOf(seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: short_figures WAV2MIDI LITERAL_TRANSCRIBER [runs]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("short_figures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "thirty.wav").string();
    writeThirtySecondRecording(input);

    const Spread lean = timeRuns({argv[1], "-q", "--analysis", "classic", "--min", "55", "--max", "1760", "--tones",
                                  "12", "-o", (folder / "thirty.mid").string(), input},
                                 runs);
    const Spread literal = timeRuns({argv[2], input, "55", "1760", "12"}, std::max(1, runs / 7));
    std::printf("30 s of 44.1 kHz mono, 55-1760 Hz, 12 tones per octave\n");
    std::printf("wav2midi:     median %.1f ms (%.1f to %.1f), %d runs\n", lean.median * 1e3, lean.lowest * 1e3,
                lean.highest * 1e3, runs);
    std::printf("literal:      median %.0f ms (%.0f to %.0f)\n", literal.median * 1e3, literal.lowest * 1e3,
                literal.highest * 1e3);
    std::printf("ratio:        %.0f x\n", literal.median / lean.median);
    std::filesystem::remove_all(folder);
    return 0;
}
