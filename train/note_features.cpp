// Writes, for the training of the note activation, the features of every
// key and step the activation weighs: rows of 2 + activationFeatureCount
// floats (the MIDI key, the step, the features), little-endian, on standard
// output. A first row of the same length holds the step in seconds.
//
//   note_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteActivation.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: note_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const PitchCandidates& candidates = recording.candidates;
    const std::uint32_t steps = recording.steps;
    const double stepSeconds = recording.stepSeconds;
    const KeyTracks& tracks = recording.tracks;
    const ActivationFeatures features(tracks, candidates.lowestKey, stepSeconds);
    std::vector<float> row(2 + activationFeatureCount, 0.0f);
    ActivationFeatures::Window window;
    row[0] = static_cast<float>(stepSeconds);
    std::fwrite(row.data(), sizeof(float), row.size(), stdout);
    for (std::size_t key = 0; key < features.keys(); ++key)
        for (std::uint32_t step = 0; step < steps; ++step) {
            if (!features.considered(key, step)) continue;
            row[0] = static_cast<float>(candidates.lowestKey + static_cast<int>(key));
            row[1] = static_cast<float>(step);
            features.of(key, step, row.data() + 2, window);
            std::fwrite(row.data(), sizeof(float), row.size(), stdout);
        }
    return 0;
}
