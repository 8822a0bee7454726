// Writes, for the training of the hidden-note verdict, every hidden note
// of a recording (enhanced/HiddenNotes.h) as a line of text: its MIDI key,
// its start and end in seconds, and the verdict's hiddenNoteFeatureCount
// features.
//
//   hidden_note_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/HiddenNotes.h"
#include "enhanced/HumRemoval.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteDecoding.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hidden_note_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const KeyTracks& tracks = recording.tracks;
    const ActivationFeatures features(tracks, lowestKey, stepSeconds);
    std::vector<TrackedNote> notes = decodeNotes(features, tracks.strengths, lowestKey, stepSeconds);
    removeHum(notes, tracks.strengths, lowestKey, stepSeconds);
    for (const HiddenNote& hidden :
         hiddenNotes(notes, tracks.strengths, lowestKey, features.timbre(), stepSeconds)) {
        const TrackedNote& note = notes[hidden.index];
        std::printf("%d %.4f %.4f", note.key, note.onsetStep * stepSeconds, (note.lastStep + 1) * stepSeconds);
        for (const float value : hidden.features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
