// Writes, for the training of the onset timing (enhanced/OnsetTiming.h),
// every note the decoder finds in a recording as a line of text: its MIDI
// key, where its onset peak lies in seconds, and the network's
// onsetTimingFeatureCount features.
//
//   onset_timing_features RECORDING.wav
#include <cstdio>

#include "RecordingTracks.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/OnsetTiming.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: onset_timing_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const ActivationFeatures features(recording.tracks, recording.candidates.lowestKey, recording.stepSeconds);
    KeyActivations activations;
    ActivationBatch batch;
    float row[onsetTimingFeatureCount];
    for (std::uint32_t key = 0; key < features.keys(); ++key) {
        weighKey(features, key, activations, batch);
        const int midiKey = recording.candidates.lowestKey + static_cast<int>(key);
        for (const TrackedNote& note : decodeKey(activations, midiKey, recording.stepSeconds)) {
            onsetTimingFeatures(activations, note, row);
            std::printf("%d %.4f", note.key, note.onsetStep * recording.stepSeconds);
            for (const float value : row) std::printf(" %.6g", value);
            std::printf("\n");
        }
    }
    return 0;
}
