// Names and frequencies of MIDI keys, apart from the analyses so that the
// picture module can link them alone.
#include <array>
#include <cmath>

#include "core/Transcription.h"

double keyFrequency(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

std::string keyName(int key) {
    static const std::array<const char*, 12> names = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int octave = key / 12 - 1;
    return names[static_cast<std::size_t>(key % 12)] + std::to_string(octave);
}
