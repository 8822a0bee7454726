#include <iostream>

#include "dialogue/Dialogue.h"

// The program takes no arguments; everything is asked in the dialogue.
int main() {
    return Dialogue(std::cin, std::cout).run();
}
