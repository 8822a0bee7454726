#pragma once

#include <string>

// Writes a long 16-bit stereo WAVE file of music-like content: a 20-second
// phrase of chords and a melody (attacks after short rests, as the demo songs
// have) repeated to the length asked for. Returns false when it cannot write.
bool writeLongRecording(const std::string& path, double seconds, unsigned sampleRate = 48000);
