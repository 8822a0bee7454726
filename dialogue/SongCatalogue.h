#pragma once

#include <array>

// A built-in song: its menu line, its recording and parameter file (relative
// to the working directory) and the MIDI file it is transcribed to.
struct CatalogueSong {
    const char* menuLine;
    const char* wavePath;
    const char* parameterPath;
    const char* outputName;
};

// Menu choices 1 to 3, in order.
extern const std::array<CatalogueSong, 3> songCatalogue;
