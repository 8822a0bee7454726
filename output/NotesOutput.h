#pragma once

#include <string>

#include "core/Transcription.h"

// Where a transcription came from, for the notes files.
struct NotesSource {
    std::string input;             // the recording's path as given
    std::string midi;              // the MIDI file written beside the notes
    TranscriptionSettings settings;
};

// The notes of the MIDI file as JSON: the input, the settings and "notes",
// one object a note in written order.
std::string notesJson(const Transcription& transcription, const NotesSource& source);

// The same notes as CSV: a header line and one row a note.
std::string notesCsv(const Transcription& transcription);
