// Writes, for the training of the sounding's second reading
// (enhanced/BandSounding.h), every key and step the note model weighs where
// its ensemble hears something (sounding or onset from 0.02), and one in
// eight of the rest: the MIDI key, the step, the row's weight (8 for the
// rest), the activationFeatureCount features, the ensemble's onset,
// sounding and offset, and the band patch (bandPatchSize values), as
// little-endian floats on standard output. A first row of the same length
// holds the step in seconds.
//
//   band_sounding_features RECORDING.wav
#include <cstdio>
#include <vector>

#include "RecordingTracks.h"
#include "enhanced/NoteActivation.h"

namespace {
constexpr float heardProbability = 0.02f;
constexpr std::size_t restShare = 8; // one row in this many where nothing is heard
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: band_sounding_features RECORDING.wav\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const ActivationFeatures features(recording.tracks, recording.candidates.lowestKey, recording.stepSeconds);
    std::vector<float> row(3 + activationFeatureCount + 3 + bandPatchSize, 0.0f);
    ActivationFeatures::Window window;
    row[0] = static_cast<float>(recording.stepSeconds);
    std::fwrite(row.data(), sizeof(float), row.size(), stdout);
    for (std::size_t key = 0; key < features.keys(); ++key)
        for (std::uint32_t step = 0; step < recording.steps; ++step) {
            if (!features.considered(key, step)) continue;
            float* f = row.data() + 3;
            features.of(key, step, f, window);
            const Activation a = noteActivation(f);
            const bool heard = a.sounding >= heardProbability || a.onset >= heardProbability;
            // A fixed choice of the rest, the same on every run.
            if (!heard && (key * 7919 + step) % restShare != 0) continue;
            row[0] = static_cast<float>(recording.candidates.lowestKey + static_cast<int>(key));
            row[1] = static_cast<float>(step);
            row[2] = heard ? 1.0f : static_cast<float>(restShare);
            float* ensemble = f + activationFeatureCount;
            ensemble[0] = a.onset;
            ensemble[1] = a.sounding;
            ensemble[2] = a.offset;
            features.bandPatch(key, step, ensemble + 3);
            std::fwrite(row.data(), sizeof(float), row.size(), stdout);
        }
    return 0;
}
