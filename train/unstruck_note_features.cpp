// Writes, for the training of the unstruck-note verdict, every stretch of a
// recording the verdict weighs (enhanced/UnstruckNotes.h) as a line of
// text: the MIDI key, the onset it borrows and the end of its sound in
// seconds, whether a note of the key begins within 50 ms of that onset
// already (1 or 0: adding it would find that note twice), whether the hand
// rule the verdict replaced took it (1 or 0), and the verdict's
// unstruckNoteFeatureCount features.
//
//   unstruck_note_features RECORDING.wav
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteStages.h"
#include "enhanced/UnstruckNotes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: unstruck_note_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const int lowestKey = recording.candidates.lowestKey;
    const double stepSeconds = recording.stepSeconds;
    const StagedNotes staged = stagedNotes(recording.tracks, lowestKey, stepSeconds, NoteStage::decoded);
    for (const UnstruckCandidate& candidate : unstruckCandidates(staged.notes, recording.tracks, staged.probabilities,
                                                                 lowestKey, staged.timbre.data(), stepSeconds)) {
        const TrackedNote& note = candidate.note;
        const std::uint32_t steps = note.lastStep + 1 - candidate.riseStep;
        const bool handRule = steps >= std::lround(0.4 / stepSeconds) && candidate.features[2] >= 0.6f;
        const bool twice = std::any_of(staged.notes.begin(), staged.notes.end(), [&](const TrackedNote& other) {
            return other.key == note.key && std::abs(other.onsetStep - note.onsetStep) * stepSeconds <= 0.05;
        });
        std::printf("%d %.4f %.4f %d %d", note.key, note.onsetStep * stepSeconds, (note.lastStep + 1) * stepSeconds, twice,
                    handRule);
        for (const float value : candidate.features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
