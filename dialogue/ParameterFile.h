#pragma once

#include <istream>

struct TranscriptionSettings;

// Reads the four settings of a catalogue song: maximum and
// minimum frequency, tones per octave and frame seconds, each value followed
// by one separator character (white space before values and separators is
// skipped). Returns false when any of the four cannot be read.
bool readParameterFile(std::istream& in, TranscriptionSettings& settings);
