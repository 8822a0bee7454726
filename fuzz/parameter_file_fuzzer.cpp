// The parameter file of a catalogue song on arbitrary text, followed by the
// settings check that the dialogue runs on what it read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/Transcription.h"
#include "dialogue/ParameterFile.h"
#include "wave/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TranscriptionSettings settings;
    if (!readParameterFile(in, settings)) return 0;
    WaveFile wave;
    wave.sampleRate = 44100;
    wave.sampleCount = 44100 * 60;
    (void)transcriptionSettingsProblem(wave, settings);
    return 0;
}
