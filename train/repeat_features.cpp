// Writes, for the training of the repeat verdict, every place inside each
// note of a recording where a repeat of its key may begin
// (enhanced/RepeatedKeys.h) as a line of text: the note's MIDI key, its
// start, the place and its decoded end in seconds, and the verdict's
// repeatFeatureCount features.
//
//   repeat_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteStages.h"
#include "enhanced/RepeatedKeys.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: repeat_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const KeyTracks& tracks = recording.tracks;
    const StagedNotes staged = stagedNotes(tracks, lowestKey, stepSeconds, NoteStage::oneVoiceGhostsDropped);
    const std::vector<TrackedNote>& notes = staged.notes;
    for (const RepeatPlace& place : repeatPlaces(notes, tracks.strengths, tracks.rises, staged.probabilities, lowestKey,
                                                 staged.timbre.data(), stepSeconds)) {
        const TrackedNote& note = notes[place.index];
        std::printf("%d %.4f %.4f %.4f", note.key, note.onsetStep * stepSeconds, place.step * stepSeconds,
                    (note.lastStep + 1) * stepSeconds);
        for (const float value : place.features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
