#pragma once

#include <array>
#include <vector>

#include "enhanced/KeyTracks.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/TrackedNote.h"

// The note half of the analysis, in the order it runs: the note model's
// decisions (NoteDecoding), the notes it hears sound but not begin
// (UnstruckNotes), hum taken out (HumRemoval), the verdicts on
// notes on other notes' partials (PartialNotes), notes found an
// octave off moved (OctaveNotes), the octave ghosts of a
// melody (OneVoiceGhosts), the repeats run together with a note
// (RepeatedKeys), the ends (NoteEnds, and MelodyEnds for a melody alone),
// then the notes that are none dropped (SpuriousNotes). The training tools
// stop before the stage they gather rows for, so that they see the very
// notes the analysis hands that stage.
enum class NoteStage { decoded, unstruckAdded, humRemoved, partialsJudged, octavesMoved, oneVoiceGhostsDropped,
                       repeatsParted, endsChosen, spuriousDropped };

struct StagedNotes {
    std::vector<TrackedNote> notes;
    NoteProbabilities probabilities;                   // the note model's, every key and step
    std::array<float, timbreFeatures> timbre{};        // the recording's timbre features
};

// The notes of the key tracks (steps of stepSeconds, keys from lowestKey)
// after every stage up to and including last.
StagedNotes stagedNotes(const KeyTracks& tracks, int lowestKey, double stepSeconds,
                        NoteStage last = NoteStage::spuriousDropped);
