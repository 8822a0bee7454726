// The literal design as a program, for whole-program figures: reads a WAVE
// file and runs the exact analysis keeping every per-sample array (tones
// and onsets, as the lean program computes before it writes its MIDI).
//
//   literal_transcriber FILE.wav MIN_HZ MAX_HZ TONES_PER_OCTAVE
#include <cstdio>
#include <cstdlib>

#include "support/LiteralAnalysis.h"
#include "wave/WaveFile.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: literal_transcriber FILE.wav MIN_HZ MAX_HZ TONES_PER_OCTAVE\n");
        return 2;
    }
    WaveFile wave;
    wave.load(argv[1]);
    const literal::Settings settings{std::atof(argv[2]), std::atof(argv[3]), std::atoi(argv[4]), 0.1};
    const std::size_t tones = literal::literalTones(wave, settings)[0].size();
    const std::size_t onsets = literal::literalOnsets(wave).size();
    std::printf("%zu tones, %zu onsets\n", tones, onsets);
    return 0;
}
