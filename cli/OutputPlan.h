#pragma once

#include <string>
#include <vector>

#include "cli/Options.h"

// What the command will do with each input, decided before anything is
// read or written.
struct OutputPlan {
    std::vector<std::string> inputs;  // as given, each once
    std::vector<OutputPaths> paths;   // one per input
    std::vector<std::string> refusals; // per input: why it is not transcribed, or empty
    std::string folder;               // the folder to make for the outputs, or empty
};

// The files of every input. Without -o they lie beside each input (standard
// input alone writes to standard output). -o names the MIDI file of a single
// input, or a folder that receives INPUT-stem.mid for each input: always
// with several inputs, and for one when it is an existing folder or ends in
// "/". Notes and picture lie beside their MIDI file. An input named twice
// (by any spelling) is transcribed once. An input whose output would
// replace an input, or another output of this run, is refused, naming both.
OutputPlan planOutputs(const CommandOptions& options);

// Why the outputs asked for cannot be planned at all (a usage error): -o a
// file for several inputs, standard input named twice, standard output for
// several inputs or with side files. Empty when they can.
std::string outputPlanProblem(const CommandOptions& options);
