// Writes every note the analysis finds in a recording with the signs the
// spurious-note verdict weighs (enhanced/SpuriousNotes.h), a line each: the
// MIDI key, its onset and end in seconds and the signs.
//
//   spurious_note_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteStages.h"
#include "enhanced/SpuriousNotes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spurious_note_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const StagedNotes staged = stagedNotes(recording.tracks, lowestKey, stepSeconds, NoteStage::endsChosen);
    const std::vector<NoteSigns> signs =
        noteSigns(staged.notes, recording.tracks, staged.probabilities, lowestKey, staged.timbre.data(), stepSeconds);
    for (std::size_t i = 0; i < staged.notes.size(); ++i) {
        const TrackedNote& note = staged.notes[i];
        std::printf("%d %.4f %.4f", note.key, note.onsetStep * stepSeconds, (note.lastStep + 1) * stepSeconds);
        for (const float value : signs[i].features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
