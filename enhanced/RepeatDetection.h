#pragma once

#include <cstdint>
#include <vector>

#include "enhanced/CompactSignal.h"
#include "enhanced/NoteTracking.h"

// A key played again without a gap (legato repeated notes of an organ or a
// string section) keeps its level, so its track shows no new attack. What
// shows it is the swing of the key's own partials in the moment the old
// sound fades and the new one, of another phase, sets in, or (a struck
// string) their rise over the level they had decayed to. At every onset
// inside a note, the partials are heard in a short window before, during
// and after the change; where they swing far from both sides or rise far,
// the note is split there. A note of the key found again just after the
// note ended, without those signs, is joined to it instead. notes are in
// steps of hop samples of signal.
void splitRepeatedNotes(std::vector<TrackedNote>& notes, const std::vector<double>& onsets,
                        const CompactSignal& signal, std::uint32_t hop);
