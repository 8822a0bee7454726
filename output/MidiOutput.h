#pragma once

#include <string>

#include "core/Transcription.h"

// The Standard MIDI File of a transcription (format 1, one track): the
// program change, an optional tempo, then every note as a note-on and a
// note-on of velocity 0, in time order with note-offs before note-ons at
// the same tick, all on one running status.
std::string midiFileBytes(const Transcription& transcription);
