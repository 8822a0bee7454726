#pragma once

// The command-line front-end: transcribes the inputs named on the command
// line with the options given there. Returns the exit status: 0 when every
// input was written, 1 when any failed, 2 for a usage error.
int runCommandLine(int argc, char** argv);
