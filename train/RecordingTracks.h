/*
 * Reads a recording's channel mix into a decimated signal and derives the key tracks from it. The
 * order matters: the tuning estimate shapes the pitch candidates, and the tracks need these
 * candidates, the hop and the step count.
 */
#pragma once

// What the training programs read of a recording: its key tracks over the
// enhanced analysis's whole range, as the analysis makes them.
#include <sstream>

#include "core/EnhancedReading.h"
#include "core/Transcription.h"
#include "enhanced/AnalysisFrame.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/TuningEstimation.h"
#include "wave/WaveFile.h"

struct RecordingTracks {
    PitchCandidates candidates;
    std::uint32_t steps = 0;
    double stepSeconds = 0.0;
    KeyTracks tracks;
};

inline RecordingTracks recordingTracks(const char* path) {
    EnhancedReading reading;
    WaveFile wave;
    std::ostringstream warnings;
    wave.loadSignal(path, warnings, ChannelChoice::mix(), reading);
    const DecimatedRecording recording = reading.finish();
    const FrequencyRange range = defaultRange(AnalysisMethod::enhanced);
    RecordingTracks result;
    const CompactSignal& signal = recording.signal;
    result.candidates = pitchCandidates(range.lowestHz, range.highestHz, 12, estimateTuningCents(signal));
    const std::uint32_t hop = enhanced::hopSamples(signal.sampleRate);
    // One step more than the whole hops that fit: 1000 samples with a hop of 300 give 3 + 1 = 4.
    // An empty signal gives no step.
    result.steps = signal.size() == 0 ? 0 : static_cast<std::uint32_t>(signal.size()) / hop + 1;
    // Hop and rate both belong to the decimated signal, so their quotient is in real seconds.
    result.stepSeconds = static_cast<double>(hop) / signal.sampleRate;
    result.tracks = keyTracks(signal, result.candidates, hop, result.steps);
    return result;
}
