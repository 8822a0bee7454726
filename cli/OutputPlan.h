#pragma once

#include <string>
#include <vector>

#include "cli/Options.h"

// The files of every input: with one input and --output, that MIDI file;
// with several, INPUT-stem.mid in the --output folder; without it, beside
// each input. Notes and picture lie beside their MIDI file.
// Standard input ("-") alone writes to standard output unless -o is given;
// among several inputs its files are named "stdin".
std::vector<OutputPaths> planOutputs(const CommandOptions& options);

// Why the outputs asked for cannot be planned (standard input named twice,
// standard output for several inputs or with side files), or empty.
std::string outputPlanProblem(const CommandOptions& options);
