#pragma once

#include <string>
#include <vector>

#include "cli/Options.h"

// The files of every input: with one input and --output, that MIDI file;
// with several, INPUT-stem.mid in the --output folder; without it, beside
// each input. Notes and picture lie beside their MIDI file.
std::vector<OutputPaths> planOutputs(const CommandOptions& options);
