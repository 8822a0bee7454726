// The dialogue's answers: arbitrary standard input against a working folder
// with small generated catalogue songs and one own recording. Answers cannot
// leave the folder: every '/' of the input becomes '_', so the files the
// dialogue names are files of the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dialogue/Dialogue.h"
#include "fuzz/WorkingFolder.h"
#include "tools/Synth.h"

namespace {

constexpr std::size_t maxInput = 400;

void writeSong(const std::filesystem::path& path, double frequency) {
    std::vector<double> mix(4000, 0.0);
    addNotes(mix, {{frequency, 0.05, 0.3, 9000}, {frequency * 1.5, 0.2, 0.2, 9000}}, Timbre{{1.0, 0.3}, 1.0}, 8000);
    writeMonoWave(path.string(), toSamples(mix), 8000);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path folder = enterWorkingFolder("dialogue-fuzz-");
    std::filesystem::create_directory(folder / "Databaze_rytmus");
    writeSong(folder / "Databaze_rytmus/Stay_With_Me.wav", 440);
    writeSong(folder / "Databaze_rytmus/Heart_of_Courage.wav", 330);
    writeSong(folder / "Databaze_rytmus/g_d_e_c.wav", 220);
    std::ofstream(folder / "Databaze_rytmus/Stay_With_Me.txt") << "2000;110;12;0.1";
    std::ofstream(folder / "Databaze_rytmus/Heart_of_Courage.txt") << "1000;200;24;0.05";
    std::ofstream(folder / "Databaze_rytmus/g_d_e_c.txt") << "340;184.997;12;0.1";
    writeSong(folder / "a.wav", 262);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string answers(reinterpret_cast<const char*>(data), std::min(size, maxInput));
    for (char& c : answers)
        if (c == '/') c = '_';
    std::istringstream in(answers);
    std::ostringstream out;
    (void)Dialogue(in, out).run();
    return 0;
}
