// Writes, for the training of the note activation, the features of every
// key and step the activation weighs: rows of 2 + activationFeatureCount
// floats (the MIDI key, the step, the features), little-endian, on standard
// output. A first row of the same length holds the step in seconds.
//
//   note_features RECORDING.wav
#include <cstdio>
#include <sstream>
#include <vector>

#include "analysis/WorkSplit.h"
#include "core/EnhancedReading.h"
#include "core/Transcription.h"
#include "enhanced/AnalysisFrame.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/NoteActivation.h"
#include "wave/WaveFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: note_features RECORDING.wav\n");
        return 2;
    }
    EnhancedReading reading;
    WaveFile wave;
    std::ostringstream warnings;
    wave.loadSignal(argv[1], warnings, ChannelChoice::mix(), reading);
    const DecimatedRecording recording = reading.finish();
    const FrequencyRange range = defaultRange(AnalysisMethod::enhanced);
    const PitchCandidates candidates = pitchCandidates(range.lowestHz, range.highestHz, 12);
    const CompactSignal& signal = recording.signal;
    const std::uint32_t hop = enhanced::hopSamples(signal.sampleRate);
    const std::uint32_t steps = signal.size() == 0 ? 0 : static_cast<std::uint32_t>(signal.size()) / hop + 1;
    const double stepSeconds = static_cast<double>(hop) / signal.sampleRate;
    const KeyTracks tracks = keyTracks(signal, candidates, hop, steps);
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
