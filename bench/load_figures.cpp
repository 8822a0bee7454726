// Times WaveFile::load on a generated 16-bit stereo file (48 kHz, default
// 10 minutes) and reports the peak resident memory of the process.
//
//   load_figures FILE [seconds]    (the file is written first)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "wave/WaveFile.h"

namespace {

// Shifts eight bits further on each pass, so the lowest byte goes first: 48000 is 0xBB80 and
// leaves as 80 BB 00 00 when four bytes are asked for.
void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void writeStereoFile(const std::string& path, std::uint32_t frames) {
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of format chunk and 8 of
    // data header make 36, plus 4 per stereo frame.
    putLittleEndian(out, 36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    for (auto [value, bytes] : {std::pair{16u, 4}, {1u, 2}, {2u, 2}, {48000u, 4}, {192000u, 4}, {4u, 2}, {16u, 2}})
        putLittleEndian(out, value, bytes);
    out.write("data", 4);
    putLittleEndian(out, frames * 4, 4);
    std::string block;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto left = static_cast<std::uint16_t>(i * 7), right = static_cast<std::uint16_t>(i * 11);
        block += {static_cast<char>(left & 0xFF), static_cast<char>(left >> 8), static_cast<char>(right & 0xFF),
                  static_cast<char>(right >> 8)};
        // Emptying the block at 1 MiB keeps the writer's memory small, since the peak read later
        // covers the whole process.
        if (block.size() >= (1 << 20)) { out << block; block.clear(); }
    }
    out << block;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_figures FILE [seconds]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 600.0;
    writeStereoFile(argv[1], static_cast<std::uint32_t>(seconds * 48000));
    // This peak never falls during the process and already includes writing the file, so the load
    // shows in the second reading only where it goes beyond it.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);

    WaveFile wave;
    const auto start = std::chrono::steady_clock::now();
    wave.load(argv[1]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("load of %.0f s stereo at 48 kHz (%u frames): %.3f s wall\n", seconds, wave.sampleCount, elapsed.count());
    std::printf("peak resident memory: %.1f MB (%.1f MB before the load)\n", after.ru_maxrss / 1024.0,
                before.ru_maxrss / 1024.0);
    return 0;
}
