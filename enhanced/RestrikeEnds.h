#pragma once

#include <vector>

#include "core/Transcription.h"

// A key struck again ends its earlier note where the new one begins: a
// synthesiser given a note-off after the next note-on of the same key cuts
// the new note at once (or plays it softer). notes are in start order; a
// second note of the same key and start is dropped.
void endBeforeRestrikes(std::vector<TranscribedNote>& notes);
