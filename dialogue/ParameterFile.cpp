#include "dialogue/ParameterFile.h"

#include "core/Transcription.h"

bool readParameterFile(std::istream& in, TranscriptionSettings& settings) {
    // Which character separates the values does not matter; it is thrown away.
    char separator = 0;
    in >> settings.maxFrequency >> separator >> settings.minFrequency >> separator >> settings.tonesPerOctave >>
        separator >> settings.frameSeconds;
    return !in.fail();
}
