#include "core/EnhancedTranscription.h"

#include <algorithm>
#include <cmath>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/AttackPartials.h"
#include "enhanced/HumRemoval.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/PartialNotes.h"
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

// The map takes the strengths over (they are not needed after the notes)
// and keeps the keys of the range asked for.
StrengthMap strengthMap(KeyMatrix<ShortFloat>&& strengths, int lowestKey, double stepSeconds, float strongest,
                        const TranscriptionSettings& settings) {
    StrengthMap map;
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < strengths.keys(); ++k) {
        if (!keyInRange(lowestKey + static_cast<int>(k), settings)) continue;
        kept.push_back(k);
        map.frequencies.push_back(keyFrequency(lowestKey + static_cast<int>(k)));
    }
    map.stepSeconds = stepSeconds;
    map.columns = strengths.steps();
    std::vector<ShortFloat>& values = strengths.values();
    // In place: a step's kept keys move to the front of where its keys were.
    std::size_t next = 0;
    for (std::uint32_t step = 0; step < strengths.steps(); ++step)
        for (std::size_t k : kept) {
            const float value = fromShortFloat(strengths.at(step, k));
            values[next++] = toShortFloat(strongest > 0 ? value / strongest : 0.0f);
        }
    values.resize(next);
    map.values = std::move(values);
    return map;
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

} // namespace

Transcription enhancedTranscription(const DecimatedRecording& recording, const TranscriptionSettings& settings) {
    Transcription transcription;
    transcription.method = AnalysisMethod::enhanced;
    transcription.midi = MidiLayout{ticksPerQuarter, microsecondsPerQuarter, 0, 0, 0, {}, 0};
    transcription.sampleRate = recording.sampleRate;
    const double rate = static_cast<double>(recording.sampleRate);
    const std::uint32_t sampleCount = recording.sampleCount;
    transcription.seconds = recording.sampleRate == 0 ? 0.0 : sampleCount / rate;
    transcription.loudestSample = recording.loudestSample;

    // The note model was trained hearing the piano's whole range: it tells a
    // note from another's partial by the keys an octave or two around it. A
    // narrower range asked for bounds the notes reported.
    const FrequencyRange heard = defaultRange(AnalysisMethod::enhanced);
    const CompactSignal& signal = recording.signal;
    const PitchCandidates candidates = pitchCandidates(std::min(settings.minFrequency, heard.lowestHz),
                                                       std::max(settings.maxFrequency, heard.highestHz),
                                                       settings.tonesPerOctave, estimateTuningCents(signal));
    const double analysedRate = signal.sampleRate;
    const std::uint32_t hop = enhanced::hopSamples(analysedRate);
    const auto analysedCount = static_cast<std::uint32_t>(signal.size());
    const std::uint32_t steps = analysedCount == 0 || candidates.keys.empty() ? 0 : analysedCount / hop + 1;
    const double stepSeconds = hop / analysedRate;
    KeyTracks tracks = keyTracks(signal, candidates, hop, steps);
    // Positive floats keep their order as ShortFloat codes.
    const std::vector<ShortFloat>& strengths = tracks.strengths.values();
    const float strongest = strengths.empty() ? 0.0f : fromShortFloat(*std::max_element(strengths.begin(), strengths.end()));

    const ActivationFeatures features(tracks, candidates.lowestKey, stepSeconds);
    NoteProbabilities probabilities;
    std::vector<TrackedNote> notes = decodeNotes(features, tracks.strengths, candidates.lowestKey, stepSeconds, &probabilities);
    removeHum(notes, tracks.strengths, candidates.lowestKey, stepSeconds);
    judgePartialNotes(notes, tracks.strengths, candidates.lowestKey, features.timbre(), stepSeconds);
    dropAttackPartials(notes, stepSeconds);
    chooseNoteEnds(notes, tracks.strengths, probabilities, candidates.lowestKey, features.timbre(), stepSeconds);
    std::erase_if(notes, [&](const TrackedNote& note) { return !keyInRange(note.key, settings); });
    std::sort(notes.begin(), notes.end(), [](const TrackedNote& a, const TrackedNote& b) {
        return a.onsetStep != b.onsetStep ? a.onsetStep < b.onsetStep : a.key < b.key;
    });
    for (const TrackedNote& found : notes) {
        TranscribedNote note;
        note.key = found.key;
        note.startSeconds = std::max(0.0, found.onsetStep * stepSeconds);
        // Never before its start, whatever the tracking did.
        note.endSeconds = std::max((found.lastStep + 1) * stepSeconds, note.startSeconds + stepSeconds);
        note.onsetSample = static_cast<std::uint32_t>(std::min<double>(sampleCount, std::round(note.startSeconds * rate)));
        note.velocity = velocityOf(found.peak, strongest);
        note.loudness = strongest > 0 ? found.peak / strongest : 0.0;
        note.frequency = keyFrequency(found.key);
        transcription.notes.push_back(note);
        if (transcription.onsetSeconds.empty() || transcription.onsetSeconds.back() != note.startSeconds)
            transcription.onsetSeconds.push_back(note.startSeconds);
    }
    placeOnBeats(transcription, tracks.flux, stepSeconds, settings);
    endBeforeRestrikes(transcription.notes);
    transcription.strength = strengthMap(std::move(tracks.strengths), candidates.lowestKey, stepSeconds, strongest, settings);
    if (transcription.notes.empty())
        transcription.whyNoNotes = transcription.loudestSample == 0
                                       ? text::pick("nahravka je ticha", N_("the recording is silent"))
                                       : text::pick("v analyzovanem rozsahu nezaznel zadny ton",
                                                    N_("no tone sounded in the analysed range"));
    return transcription;
}
