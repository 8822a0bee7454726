// Writes, for the training of the hidden-note verdict, every hidden note
// of a recording (enhanced/PartialNotes.h) as a line of text: its MIDI key,
// its start and end in seconds, and the verdict's hiddenNoteFeatureCount
// features.
//
//   partial_note_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteStages.h"
#include "enhanced/PartialNotes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: partial_note_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const KeyTracks& tracks = recording.tracks;
    const StagedNotes staged = stagedNotes(tracks, lowestKey, stepSeconds, NoteStage::humRemoved);
    const std::vector<TrackedNote>& notes = staged.notes;
    const PartialNotes partial = partialNotes(notes, tracks.strengths, lowestKey, staged.timbre.data(), stepSeconds);
    const auto write = [&](char kind, const std::vector<PartialNote>& found) {
        for (const PartialNote& candidate : found) {
            const TrackedNote& note = notes[candidate.index];
            std::printf("%c %d %.4f %.4f", kind, note.key, note.onsetStep * stepSeconds, (note.lastStep + 1) * stepSeconds);
            for (const float value : candidate.features) std::printf(" %.6g", value);
            std::printf("\n");
        }
    };
    write('H', partial.hidden);
    write('D', partial.doubled);
    return 0;
}
