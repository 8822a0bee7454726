// Writes, for the training of the octave verdict, every note of a
// recording and each of its octaves the verdict weighs
// (enhanced/OctaveNotes.h) as a line of text: the note's MIDI key, the
// octave's shift in keys, the note's start and end in seconds, and the
// verdict's octaveNoteFeatureCount features.
//
//   octave_note_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteStages.h"
#include "enhanced/OctaveNotes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: octave_note_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const StagedNotes staged = stagedNotes(recording.tracks, lowestKey, stepSeconds, NoteStage::partialsJudged);
    const std::vector<TrackedNote>& notes = staged.notes;
    for (const OctaveCandidate& candidate : octaveCandidates(notes, recording.tracks, staged.probabilities,
                                                             lowestKey, staged.timbre.data(), stepSeconds)) {
        const TrackedNote& note = notes[candidate.index];
        std::printf("%d %d %.4f %.4f", note.key, candidate.shift, note.onsetStep * stepSeconds, (note.lastStep + 1) * stepSeconds);
        for (const float value : candidate.features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
