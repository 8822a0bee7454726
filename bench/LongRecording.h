#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a long 16-bit stereo WAVE file of music-like content: a 20-second
// phrase of chords and a melody (attacks after short rests, as the demo songs
// have) repeated to the length asked for. Returns false when it cannot write.
bool writeLongRecording(const std::string& path, double seconds, unsigned sampleRate = 48000);

// 30 s of 44.1 kHz mono notes and chords (a note every half second, a
// three-note chord every third one) between 110 and 880 Hz: the short
// recording of the benchmarks and the whole-program figures.
std::vector<std::int16_t> thirtySecondSamples();
bool writeThirtySecondRecording(const std::string& path);
