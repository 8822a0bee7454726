#include "core/EnhancedTranscription.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/NoteStages.h"
#include "enhanced/PitchEstimation.h"
#include "enhanced/RestrikeEnds.h"
#include "enhanced/TuningEstimation.h"
#include "score/BeatClock.h"
#include "score/BeatEnvelope.h"
#include "score/BeatTracking.h"
#include "score/MeterEstimation.h"
#include "score/TempoMap.h"
#include "text/Text.h"
#include "wave/WaveFile.h"

namespace {

// The MIDI file's resolution: 480 ticks per quarter note (a beat). The
// tempo map follows the beats; 120 per minute is written only where no
// beat was found.
constexpr std::uint16_t ticksPerQuarter = 480;
constexpr std::uint32_t microsecondsPerQuarter = 500000;

// Velocity: the note's strength in decibels under the strongest, over this
// range, gives velocity 127 down to 1.
constexpr double velocityRangeDecibels = 48.0;

int velocityOf(float peak, float strongest) {
    const double decibels = 20.0 * std::log10(std::max(peak, 1e-30f) / strongest);
    const double share = 1.0 + decibels / velocityRangeDecibels;
    return std::clamp(static_cast<int>(std::lround(1 + 126 * share)), 1, 127);
}

// Whether a key lies in the range asked for (within a quarter tone).
bool keyInRange(int key, const TranscriptionSettings& settings) {
    const double frequency = keyFrequency(key);
    const double quarterTone = std::pow(2.0, 1.0 / 24.0);
    return frequency * quarterTone >= settings.minFrequency && frequency <= settings.maxFrequency * quarterTone;
}

// The beats, the meter and the tempo map that puts every beat on a quarter
// note's tick; the notes keep their real time.
void placeOnBeats(Transcription& transcription, const std::vector<float>& flux, double stepSeconds,
                  const TranscriptionSettings& settings) {
    BeatSettings beatSettings;
    beatSettings.tempoHint = settings.tempoHint;
    const std::vector<float> envelope = beatEnvelope(flux, transcription.notes, stepSeconds, {});
    transcription.beats = trackBeats(envelope, stepSeconds, beatSettings);
    MeterSettings meterSettings;
    meterSettings.beatsPerBarHint = settings.beatsPerBarHint;
    transcription.meter = estimateMeter(transcription.beats, transcription.notes, meterSettings);
    const BeatClock clock(transcription.beats);
    const TempoMap map(clock, transcription.meter, ticksPerQuarter);
    for (TranscribedNote& note : transcription.notes) {
        note.startTick = map.tickAt(note.startSeconds);
        const std::uint32_t endTick = map.tickAt(note.endSeconds);
        note.durationTicks = endTick > note.startTick ? endTick - note.startTick : 1;
    }
    for (const TempoMap::Change& change : map.changes())
        transcription.midi.tempoChanges.push_back({change.tick, change.microsecondsPerQuarter});
    transcription.midi.beatsPerBar = static_cast<std::uint8_t>(transcription.meter.beatsPerBar);
}

// The keys a transcription reports, as indices from the lowest analysed.
std::vector<std::size_t> reportedKeys(const PitchCandidates& candidates, const TranscriptionSettings& settings) {
    std::vector<std::size_t> kept;
    for (int key = candidates.lowestKey; key <= candidates.highestKey; ++key)
        if (keyInRange(key, settings)) kept.push_back(static_cast<std::size_t>(key - candidates.lowestKey));
    return kept;
}

// The analysis-rate signal held at once: a segment with its margins, and
// the blocks that come while the last of it is read.
double mostHeldSeconds(const SegmentSettings& segments) {
    return segments.segmentSeconds + 2 * segments.marginSeconds + 10.0;
}

} // namespace

EnhancedTranscriber::EnhancedTranscriber(const TranscriptionSettings& settings, const SegmentSettings& segments)
    : settings_(settings), segmentSettings_(segments), reading_(mostHeldSeconds(segments)) {}

void EnhancedTranscriber::begin(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t expectedSamples) {
    // Settings that cannot be analysed are refused before anything is read
    // (the caller says why: transcriptionSettingsProblem).
    settings_ = settingsForRate(settings_, sampleRate);
    WaveFile shape;
    shape.sampleRate = sampleRate;
    shape.channels = channels;
    shape.sampleCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(expectedSamples, UINT32_MAX));
    refused_ = !transcriptionSettingsProblem(shape, settings_).empty();
    reading_.begin(sampleRate, channels, expectedSamples);
    segments_.emplace(enhanced::hopSamples(reading_.held().sampleRate), segmentSettings_);
}

void EnhancedTranscriber::take(const float* samples, std::size_t count) {
    if (refused_) return;
    reading_.take(samples, count);
    analyseReadySegments();
}

// Each segment whose signal and margin after it have come, and more
// follows; then what no later segment reads is forgotten.
void EnhancedTranscriber::analyseReadySegments() {
    const CompactSignal& held = reading_.held();
    while (forgottenSamples_ + held.size() > segments_->samplesNeeded(analysedSegments_)) {
        const RecordingSegments::Segment segment = segments_->segment(analysedSegments_, false);
        const std::size_t end = segments_->samplesNeeded(analysedSegments_);
        analyseSegment(held.part(segment.firstSample - forgottenSamples_, end - segment.firstSample), segment);
        ++analysedSegments_;
        const std::size_t next = segments_->segment(analysedSegments_, false).firstSample;
        reading_.forget(next - forgottenSamples_);
        forgottenSamples_ = next;
    }
}

void EnhancedTranscriber::analyseSegment(const CompactSignal& signal, const RecordingSegments::Segment& segment) {
    // The note model was trained hearing the piano's whole range: it tells a
    // note from another's partial by the keys an octave or two around it. A
    // narrower range asked for bounds the notes reported.
    const FrequencyRange heard = defaultRange(AnalysisMethod::enhanced);
    const PitchCandidates candidates = pitchCandidates(std::min(settings_.minFrequency, heard.lowestHz),
                                                       std::max(settings_.maxFrequency, heard.highestHz),
                                                       settings_.tonesPerOctave, estimateTuningCents(signal));
    const double analysedRate = signal.sampleRate;
    const std::uint32_t hop = enhanced::hopSamples(analysedRate);
    const auto analysedCount = static_cast<std::uint32_t>(signal.size());
    const std::uint32_t steps = analysedCount == 0 || candidates.keys.empty() ? 0 : analysedCount / hop + 1;
    stepSeconds_ = hop / analysedRate;
    KeyTracks tracks = keyTracks(signal, candidates, hop, steps);
    reportNotes(stagedNotes(tracks, candidates.lowestKey, stepSeconds_).notes, segment);
    // Only the strengths are read from here on.
    tracks.presences = {};
    tracks.rises = {};
    reportSteps(tracks, candidates, segment);
}

// The notes that begin within the segment, in the whole recording's steps.
void EnhancedTranscriber::reportNotes(const std::vector<TrackedNote>& notes, const RecordingSegments::Segment& segment) {
    for (TrackedNote note : notes) {
        note.onsetStep += segment.firstStep;
        if (note.onsetStep < segment.reportedFrom || note.onsetStep >= segment.reportedTo) continue;
        if (!keyInRange(note.key, settings_)) continue;
        note.firstStep += segment.firstStep;
        note.lastStep += segment.firstStep;
        notes_.push_back(note);
    }
}

// The segment's own steps: their flux, strongest strength and strength map.
void EnhancedTranscriber::reportSteps(const KeyTracks& tracks, const PitchCandidates& candidates,
                                      const RecordingSegments::Segment& segment) {
    const std::uint32_t steps = tracks.strengths.steps();
    const double first = std::max(0.0, segment.reportedFrom - segment.firstStep);
    const double last = std::min<double>(steps, segment.reportedTo - segment.firstStep);
    const std::vector<std::size_t> kept = reportedKeys(candidates, settings_);
    if (!strengths_) {
        std::vector<double> frequencies;
        for (std::size_t k : kept) frequencies.push_back(keyFrequency(candidates.lowestKey + static_cast<int>(k)));
        strengths_.emplace(std::move(frequencies), stepSeconds_);
    }
    strengths_->reserve(static_cast<std::uint32_t>(std::max(0.0, last - first)));
    std::vector<ShortFloat> column(kept.size());
    ShortFloat strongest = toShortFloat(strongest_);
    for (auto step = static_cast<std::uint32_t>(first); step < last; ++step) {
        flux_.push_back(tracks.flux[step]);
        const ShortFloat* values = tracks.strengths.step(step);
        // Positive floats keep their order as ShortFloat codes.
        for (std::size_t k = 0; k < tracks.strengths.keys(); ++k) strongest = std::max(strongest, values[k]);
        for (std::size_t i = 0; i < kept.size(); ++i) column[i] = values[kept[i]];
        strengths_->add(column.data());
    }
    strongest_ = fromShortFloat(strongest);
}

Transcription EnhancedTranscriber::finish() {
    DecimatedRecording recording = reading_.finish();
    const RecordingSegments::Segment segment =
        segments_ ? segments_->segment(analysedSegments_, true) : RecordingSegments(1).segment(0, true);
    // What is held begins where the last segment does.
    if (!refused_) analyseSegment(recording.signal, segment);
    recording.signal = CompactSignal{};

    Transcription transcription;
    transcription.method = AnalysisMethod::enhanced;
    transcription.midi = MidiLayout{ticksPerQuarter, microsecondsPerQuarter, 0, 0, 0, {}, 0};
    transcription.sampleRate = recording.sampleRate;
    const double rate = static_cast<double>(recording.sampleRate);
    const auto sampleCount = static_cast<double>(recording.sampleCount);
    transcription.seconds = recording.sampleRate == 0 ? 0.0 : sampleCount / rate;
    transcription.loudestSample = recording.loudestSample;

    std::sort(notes_.begin(), notes_.end(), [](const TrackedNote& a, const TrackedNote& b) {
        return a.onsetStep != b.onsetStep ? a.onsetStep < b.onsetStep : a.key < b.key;
    });
    for (const TrackedNote& found : notes_) {
        TranscribedNote note;
        note.key = found.key;
        note.startSeconds = std::max(0.0, found.onsetStep * stepSeconds_);
        // Never before its start, whatever the tracking did.
        note.endSeconds = std::max((found.lastStep + 1) * stepSeconds_, note.startSeconds + stepSeconds_);
        note.onsetSample = static_cast<std::uint32_t>(std::min({sampleCount, std::round(note.startSeconds * rate), double{UINT32_MAX}}));
        note.velocity = velocityOf(found.peak, strongest_);
        note.loudness = strongest_ > 0 ? found.peak / strongest_ : 0.0;
        note.frequency = keyFrequency(found.key);
        transcription.notes.push_back(note);
    }
    placeOnBeats(transcription, flux_, stepSeconds_, settings_);
    // The decoder takes onsets within its peak window for one.
    endBeforeRestrikes(transcription.notes, DecodingSettings{}.peakSteps * stepSeconds_);
    for (const TranscribedNote& note : transcription.notes)
        if (transcription.onsetSeconds.empty() || transcription.onsetSeconds.back() != note.startSeconds)
            transcription.onsetSeconds.push_back(note.startSeconds);
    if (strengths_) transcription.strength = strengths_->finish(strongest_);
    if (transcription.notes.empty())
        transcription.whyNoNotes = transcription.loudestSample == 0
                                       ? text::pick("nahravka je ticha", N_("the recording is silent"))
                                       : text::pick("v analyzovanem rozsahu nezaznel zadny ton",
                                                    N_("no tone sounded in the analysed range"));
    return transcription;
}

Transcription enhancedTranscription(const AudioSignal& recording, const TranscriptionSettings& settings) {
    EnhancedTranscriber transcriber(settings);
    feedBlocks(recording, transcriber);
    return transcriber.finish();
}

Transcription enhancedTranscription(const WaveFile& wave, const TranscriptionSettings& settings) {
    EnhancedTranscriber transcriber(settings);
    feedBlocks(wave, transcriber);
    return transcriber.finish();
}
