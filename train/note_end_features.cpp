// Writes, for the training of the note-end verdict, every place each note
// of a recording may end (enhanced/NoteEnds.h) as a line of text: the
// note's MIDI key, its start, the place and its decoded end in seconds,
// and the verdict's noteEndFeatureCount features.
//
//   note_end_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/AttackPartials.h"
#include "enhanced/HumRemoval.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/PartialNotes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: note_end_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const KeyTracks& tracks = recording.tracks;
    const ActivationFeatures features(tracks, lowestKey, stepSeconds);
    NoteProbabilities probabilities;
    std::vector<TrackedNote> notes = decodeNotes(features, tracks.strengths, lowestKey, stepSeconds, &probabilities);
    removeHum(notes, tracks.strengths, lowestKey, stepSeconds);
    judgePartialNotes(notes, tracks.strengths, lowestKey, features.timbre(), stepSeconds);
    dropAttackPartials(notes, stepSeconds);
    for (const EndPlace& place : endPlaces(notes, tracks.strengths, probabilities, lowestKey, features.timbre(), stepSeconds)) {
        const TrackedNote& note = notes[place.index];
        std::printf("%d %.4f %.4f %.4f", note.key, note.onsetStep * stepSeconds, place.step * stepSeconds,
                    (note.lastStep + 1) * stepSeconds);
        for (const float value : place.features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
