#pragma once

#include <vector>

#include "enhanced/OneVoiceGhosts.h"
#include "enhanced/TrackedNote.h"

// A melody alone (OneVoiceGhosts) plays one note at a time: a note is let
// go by the time the next begins, though a room or a piano's ring goes on
// sounding through it, and the end verdict (NoteEnds) then often places
// its end in the next note.
struct MelodyEndSettings {
    // A note of a melody alone ends this long before the next one begins,
    // where it would end later: a step, as a note's last sounding step
    // comes before the step its successor begins in. Note F1 with ends on
    // the 240 tuning renders, the written set and the top and bottom two
    // octaves, 0.7633, 0.7170, 0.4414, 0.5670 without: at the next onset
    // 0.7644, 0.7188, 0.4524, 0.5765; 0.02 s before 0.7668, 0.7300,
    // 0.4756, 0.5880; 0.06 s before 0.7563, 0.7258, 0.5020, 0.6155 (short
    // detached notes end too early); 0.06 s after 0.7642, 0.7161, 0.4414,
    // 0.5677.
    double gapSeconds = 0.02;
    OneVoiceSettings oneVoice;
};

// Ends each note of a melody alone (steps of stepSeconds) gapSeconds
// before the next note of another key begins, where it ends later and
// keeps at least a step.
void endMelodyNotes(std::vector<TrackedNote>& notes, double stepSeconds, const MelodyEndSettings& settings = {});
