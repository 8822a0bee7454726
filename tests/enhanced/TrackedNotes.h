#pragma once

#include <cstdint>

#include "enhanced/TrackedNote.h"

// A tracked note of key from onsetStep (its first step, the onset's whole
// part) to lastStep, its pitch found in foundSteps of them.
inline TrackedNote trackedNote(int key, double onsetStep, std::uint32_t lastStep, std::uint32_t foundSteps = 0) {
    TrackedNote note;
    note.key = key;
    note.onsetStep = onsetStep;
    note.firstStep = static_cast<std::uint32_t>(onsetStep);
    note.lastStep = lastStep;
    note.foundSteps = foundSteps;
    return note;
}
