#pragma once

#include <ostream>

#include "cli/Options.h"

// Transcribes every input, up to options.jobs at once, and writes its files.
// Failures and notes go to errors, one line each naming the input, in input
// order. Returns 0 when every input was written, 1 otherwise.
int runBatch(const CommandOptions& options, std::ostream& errors);
