// The WAVE reader on arbitrary bytes held in memory.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "wave/WaveFile.h"

// Hands the input to WaveFile::loadBytes, where a std::runtime_error counts as an ordinary
// refusal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WaveFile wave;
    std::ostringstream warnings;
    try {
        wave.loadBytes(std::string_view(reinterpret_cast<const char*>(data), size), warnings);
    } catch (const std::runtime_error&) {
        return 0;
    }
    // After a successful load the count must match the samples held.
    if (wave.sampleCount != wave.samples.size()) __builtin_trap();
    return 0;
}
