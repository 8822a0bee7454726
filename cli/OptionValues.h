#pragma once

#include <string>

#include "cli/Options.h"

// The options given as words on the command line, before they are checked.
struct OptionWords {
    std::string minFrequency; // empty: the analysis's own range
    std::string maxFrequency;
    std::string tonesPerOctave = "12";
    std::string frameSeconds = "0.1";
    std::string method = "enhanced";
    std::string notes;
    std::string plot;
    std::string score;
    std::string meter;
    std::string tempo;
    std::string channel;
    std::string jobs;
};

// Checks every word once, before any input is read or any folder made, and
// puts the values into options. Returns one line naming the first option
// that cannot work, its value and what is allowed; empty when all can.
// The enhanced analysis has no frame, so --frame is not checked for it.
std::string applyOptionWords(const OptionWords& words, CommandOptions& options);
