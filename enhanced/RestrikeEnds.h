#pragma once

#include <vector>

#include "core/Transcription.h"

// A key struck again ends its earlier note where the new one begins: a
// synthesiser given a note-off after the next note-on of the same key cuts
// the new note at once (or plays it softer). notes are in start order; a
// second note of the same key and start is dropped. Two notes of a key
// that begin less than sameOnsetSeconds apart are one sound begun twice
// (two onset peaks a few steps apart, the later placed back onto the
// earlier's start by the onset timing; the earlier would be a blip of a
// step or two): the later note takes the earlier's place and lasts as
// long as both.
void endBeforeRestrikes(std::vector<TranscribedNote>& notes, double sameOnsetSeconds);
