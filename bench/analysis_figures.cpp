// Times analyze plus detectOnsets on a generated recording of notes and
// chords (44.1 kHz mono, 55 to 1760 Hz, 24 tones per octave, frames of
// 0.1 s) and reports the peak resident memory of the whole process. The
// recording is synthesised in a child process and loaded from a file, as the
// program loads it, so that the synthesiser's buffers do not count.
//
//   analysis_figures [seconds]      (default 60)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/PitchAnalyzer.h"
#include "tools/Synth.h"
#include "wave/WaveFile.h"

namespace {

// A chord or a single note every half second, cycling through a few keys.
void writeRecording(const std::string& path, double seconds) {
    const double frequencies[] = {110, 130, 165, 195, 220, 260, 295, 330, 390, 440, 520, 660, 880};
    std::vector<SynthNote> notes;
    int step = 0;
    for (double t = 0.0; t + 0.5 <= seconds; t += 0.5, ++step) {
        const int voices = step % 3 == 0 ? 3 : 1;
        for (int v = 0; v < voices; ++v)
            notes.push_back({frequencies[(step * 5 + v * 4) % 13], t, 0.3, 7000.0});
    }
    std::vector<double> mix(static_cast<std::size_t>(seconds * 44100), 0.0);
    addNotes(mix, notes, Timbre{{1.0, 0.3, 0.1}, 2.0}, 44100);
    writeMonoWave(path, toSamples(mix), 44100);
}

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("analysis_figures-" + std::to_string(getpid()) + ".wav")).string();
    const pid_t child = fork();
    if (child == 0) {
        writeRecording(path, seconds);
        std::_Exit(0);
    }
    waitpid(child, nullptr, 0);
    WaveFile wave;
    wave.load(path);
    std::filesystem::remove(path);
    const long beforeKilobytes = peakResidentKilobytes();

    PitchAnalyzer analyzer;
    analyzer.minFrequency = 55;
    analyzer.maxFrequency = 1760;
    analyzer.tonesPerOctave = 24;
    analyzer.frameSeconds = 0.1;
    const auto start = std::chrono::steady_clock::now();
    analyzer.analyze(wave);
    analyzer.detectOnsets(wave);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    std::printf("recording: %.0f s, %u samples, %u bins\n", seconds, wave.sampleCount, analyzer.lastBin + 1);
    std::printf("analyze + detectOnsets: %.3f s wall\n", elapsed.count());
    std::printf("tone events: %u, onsets: %u\n", analyzer.toneCount, analyzer.onsetCount);
    std::printf("peak resident memory: %.1f MB (%.1f MB after loading)\n", peakResidentKilobytes() / 1024.0,
                beforeKilobytes / 1024.0);
    return 0;
}
