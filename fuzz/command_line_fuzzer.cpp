// The command with options and names from the input, one argument a line,
// run in a folder of its own that holds two short recordings. Names that
// could leave the folder ("..", or a '/' before the end) are not tried.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "fuzz/WorkingFolder.h"
#include "support/WaveBytes.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t maxArguments = 16;
constexpr std::size_t maxArgumentLength = 64;

std::string shortRecording(double hertz) {
    std::vector<std::int16_t> samples(2400);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i > 400 ? 9000 * std::sin(2 * 3.14159265358979 * hertz * i / 8000) : 0);
    return wavebytes::pcmFile(1, 8000, 16, wavebytes::pcm16(samples));
}

bool staysInTheFolder(const std::string& argument) {
    if (argument.find("..") != std::string::npos) return false;
    const std::size_t slash = argument.find('/');
    return slash == std::string::npos || slash + 1 == argument.size();
}

// Everything but the two recordings goes after each run.
void clearOutputs() {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(workingFolderPath(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "a.wav" && name != "b.wav") fs::remove_all(entry.path(), ignored);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterWorkingFolder("wav2midi-command-fuzz-");
    for (const auto& [name, hertz] : {std::pair{"a.wav", 440.0}, std::pair{"b.wav", 330.0}}) {
        const std::string bytes = shortRecording(hertz);
        std::FILE* file = std::fopen(name, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // Standard input ("-") reads nothing.
    if (!std::freopen("/dev/null", "rb", stdin)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"wav2midi"};
    std::string current;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            if (!staysInTheFolder(current) || current.size() > maxArgumentLength) return -1;
            arguments.push_back(current);
            if (arguments.size() > maxArguments) return -1;
            current.clear();
        } else if (data[i] != '\0') {
            current += static_cast<char>(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = runCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (status < 0 || status > 2) __builtin_trap();
    clearOutputs();
    return 0;
}
