// Writes, for the training of the note-end verdict, every place each note
// of a recording may end (enhanced/NoteEnds.h) as a line of text: the
// note's MIDI key, its start, the place and its decoded end in seconds,
// and the verdict's noteEndFeatureCount features.
//
//   note_end_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/NoteStages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: note_end_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const KeyTracks& tracks = recording.tracks;
    const StagedNotes staged = stagedNotes(tracks, lowestKey, stepSeconds, NoteStage::repeatsParted);
    const std::vector<TrackedNote>& notes = staged.notes;
    for (const EndPlace& place : endPlaces(notes, tracks.strengths, staged.probabilities, lowestKey, staged.timbre.data(), stepSeconds)) {
        const TrackedNote& note = notes[place.index];
        std::printf("%d %.4f %.4f %.4f", note.key, note.onsetStep * stepSeconds, place.step * stepSeconds,
                    (note.lastStep + 1) * stepSeconds);
        for (const float value : place.features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
