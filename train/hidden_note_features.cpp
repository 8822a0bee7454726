// Writes, for the training of the hidden-note verdict, every hidden note
// of a recording (enhanced/HiddenNotes.h) as a line of text: its MIDI key,
// its start and end in seconds, and the verdict's hiddenNoteFeatureCount
// features.
//
//   hidden_note_features RECORDING.wav
#include <cstdio>
#include <sstream>
#include <vector>

#include "core/EnhancedReading.h"
#include "core/Transcription.h"
#include "enhanced/AnalysisFrame.h"
#include "enhanced/HiddenNotes.h"
#include "enhanced/HumRemoval.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteDecoding.h"
#include "wave/WaveFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hidden_note_features RECORDING.wav\n");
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
    std::vector<TrackedNote> notes = decodeNotes(features, tracks.strengths, candidates.lowestKey, stepSeconds);
    removeHum(notes, tracks.strengths, candidates.lowestKey, stepSeconds);
    for (const HiddenNote& hidden :
         hiddenNotes(notes, tracks.strengths, candidates.lowestKey, features.timbre(), stepSeconds)) {
        const TrackedNote& note = notes[hidden.index];
        std::printf("%d %.4f %.4f", note.key, note.onsetStep * stepSeconds, (note.lastStep + 1) * stepSeconds);
        for (const float value : hidden.features) std::printf(" %.6g", value);
        std::printf("\n");
    }
    return 0;
}
