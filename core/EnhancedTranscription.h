#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/EnhancedReading.h"
#include "core/StrengthMapBuilding.h"
#include "core/Transcription.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/RecordingSegments.h"
#include "enhanced/TrackedNote.h"

// The analysis for real recordings: phase-invariant strength per bin on a
// short hop, onsets from the rise of that strength, partials suppressed,
// notes in real time.
//
// It takes the recording block by block while it is read and keeps only
// its signal at the analysis rate; a long recording is analysed a segment
// at a time while it is read (RecordingSegments), so that memory stays
// bounded however long it runs. A recording up to one segment and its
// margin is analysed whole.
class EnhancedTranscriber : public SampleSink {
public:
    explicit EnhancedTranscriber(const TranscriptionSettings& settings, const SegmentSettings& segments = {});

    void begin(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t expectedSamples) override;
    void take(const float* samples, std::size_t count) override;
    // Every block has come: the last segment, then the notes of all of them
    // put on beats. The transcriber is spent.
    Transcription finish();

private:
    void analyseReadySegments();
    void analyseSegment(const CompactSignal& signal, const RecordingSegments::Segment& segment);
    void reportNotes(const std::vector<TrackedNote>& notes, const RecordingSegments::Segment& segment);
    void reportSteps(const KeyTracks& tracks, const PitchCandidates& candidates, const RecordingSegments::Segment& segment);

    TranscriptionSettings settings_;
    SegmentSettings segmentSettings_;
    EnhancedReading reading_;
    bool refused_ = false; // settings that cannot be analysed: nothing is
    std::optional<RecordingSegments> segments_;
    std::uint32_t analysedSegments_ = 0;
    std::size_t forgottenSamples_ = 0; // of the analysis-rate signal, no longer held
    // What the segments reported, in steps of the whole recording.
    std::vector<TrackedNote> notes_;
    std::vector<float> flux_;
    std::optional<StrengthMapBuilder> strengths_;
    float strongest_ = 0.0f;
    double stepSeconds_ = 0.0;
};

// The enhanced analysis of a recording held whole.
Transcription enhancedTranscription(const AudioSignal& recording, const TranscriptionSettings& settings);
Transcription enhancedTranscription(const WaveFile& wave, const TranscriptionSettings& settings);
