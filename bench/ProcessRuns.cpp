/*
 * Runs a program as a child process to measure its time and memory, and condenses repeated figures
 * into a spread.
 */
#include "bench/ProcessRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

Run runOnce(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv fails; _Exit skips the exit handlers and stream flushing
        // inherited from the parent.
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "run failed (status %d)\n", status);
    return {elapsed.count(), usage.ru_maxrss / 1024.0};
}

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an even count this is the upper middle value: index 2 of four. The list must not be
    // empty.
    return {values[values.size() / 2], values.front(), values.back()};
}
