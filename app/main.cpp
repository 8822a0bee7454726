// wav2midi: without arguments the Czech dialogue, with arguments the command.
#include <iostream>

#include "cli/CommandLine.h"
#include "dialogue/Dialogue.h"

int main(int argc, char** argv) {
    if (argc <= 1) return Dialogue(std::cin, std::cout).run();
    return runCommandLine(argc, argv);
}
