#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "enhanced/ShortFloat.h"
#include "score/Score.h"

struct AudioSignal;
struct WaveFile;

// Which analysis turns the recording into notes.
enum class AnalysisMethod {
    classic,  // the dialogue's exact analysis: note values from onset spacing
    enhanced, // phase-invariant, level-independent, in real time
};

// What a transcription is asked for: the analysed range and grid, the
// frame of the classic analysis and the method.
struct TranscriptionSettings {
    double minFrequency = 55.0;    // lowest grid frequency, Hz
    double maxFrequency = 1760.0;  // highest analysed frequency, Hz
    std::int32_t tonesPerOctave = 12;
    double frameSeconds = 0.1;     // classic analysis frame, s
    AnalysisMethod method = AnalysisMethod::classic;
    std::optional<double> tempoHint;    // beats per minute the user knows (enhanced)
    std::optional<int> beatsPerBarHint; // 2, 3 or 4, when the user knows (enhanced)
    // No highest frequency was asked for: a recording whose rate holds less
    // (an 8 kHz telephone recording holds up to 4 kHz) is analysed up to
    // half its rate (see settingsForRate).
    bool highestFitsRecording = false;
};

// settings as they apply to a recording of sampleRate samples per second.
TranscriptionSettings settingsForRate(const TranscriptionSettings& settings, std::uint32_t sampleRate);

// The frequencies an analysis covers unless it is told otherwise: the
// classic analysis its grid of 55-1760 Hz, the enhanced one the piano's
// keys from A0 (27.5 Hz) to C8 (4186 Hz), where the highest and lowest
// notes of most instruments lie.
struct FrequencyRange {
    double lowestHz;
    double highestHz;
};
constexpr FrequencyRange defaultRange(AnalysisMethod method) {
    return method == AnalysisMethod::enhanced ? FrequencyRange{27.5, 4186.01} : FrequencyRange{55.0, 1760.0};
}

// One note as it is written to the MIDI file.
struct TranscribedNote {
    int key = 0;                     // MIDI key number, 0 to 127
    std::uint32_t startTick = 0;     // note-on, ticks from the start of the track
    std::uint32_t durationTicks = 0; // note-on to note-off, ticks
    int velocity = 100;              // 1 to 127
    std::uint32_t onsetSample = 0;   // where the note begins in the recording
    double startSeconds = 0.0;       // onsetSample in seconds
    double endSeconds = 0.0;         // where the note ends in the recording, s
    double frequency = 0.0;          // grid frequency the note was found at, Hz
    double loudness = 0.0;           // strength, 0 to 1
};

// A tempo from a tick on, microseconds per quarter note.
struct TempoChange {
    std::uint32_t tick = 0;
    std::uint32_t microsecondsPerQuarter = 500000;
};

// How the notes become MIDI: the ticks per quarter note, an optional tempo
// and the channel, program and tick of the program change.
struct MidiLayout {
    std::uint16_t division = 20;       // ticks per quarter note
    std::uint32_t tempo = 0;           // microseconds per quarter note; 0 writes no tempo
    std::uint8_t channel = 3;          // 0 to 15
    std::uint8_t program = 2;
    std::uint32_t programTick = 1;     // tick of the program change
    std::vector<TempoChange> tempoChanges; // when there are any: the tempo map, in place of tempo
    std::uint8_t beatsPerBar = 0;      // time signature beatsPerBar/4; 0 writes none
};

// The strength of every grid frequency per analysis step, for a picture.
struct StrengthMap {
    std::vector<double> frequencies; // Hz, ascending, one per row
    double stepSeconds = 0.0;        // time from one column to the next
    std::uint32_t columns = 0;
    std::vector<ShortFloat> values;  // 0 to 1, column-major: values[column * rows + row]
};

// The result of one transcription: the notes (in the order they are
// written), how they become MIDI, and what a picture of the analysis needs.
struct Transcription {
    AnalysisMethod method = AnalysisMethod::classic;
    std::vector<TranscribedNote> notes;
    MidiLayout midi;
    StrengthMap strength;
    std::vector<double> onsetSeconds;
    double seconds = 0.0;             // length of the recording
    std::uint32_t sampleRate = 0;
    int loudestSample = 0;            // largest |sample|, 16-bit units
    std::string whyNoNotes;           // when notes is empty: why (the voice's language)
    BeatGrid beats;                   // the enhanced analysis's beats (empty for the classic)
    Meter meter;                      // and how they group into bars
};

// Why settings cannot be analysed for wave, as a short Czech text; empty
// when they can. Nothing is allocated for settings that are refused.
std::string transcriptionSettingsProblem(const WaveFile& wave, const TranscriptionSettings& settings);

// The one entry of both front-ends: the notes of a loaded recording.
// Throws std::bad_alloc when the memory does not suffice.
Transcription transcribe(const WaveFile& wave, const TranscriptionSettings& settings);
// The same for a recording read at full precision (see AudioSignal), as
// the enhanced analysis hears it best; the exact analysis gets its values
// rounded to 16 bits.
Transcription transcribe(const AudioSignal& recording, const TranscriptionSettings& settings);
// A recording that a reader gives block by block (the command's way) goes
// to the enhanced analysis's own entry, an EnhancedTranscriber
// (core/EnhancedTranscription.h), which analyses it while it is read.

// The largest |sample| of a recording, in 16-bit units.
int loudestSample(const WaveFile& wave);

// Scientific name of a MIDI key, such as "G3" for 55 or "C#4" for 61.
std::string keyName(int key);

// Equal-tempered frequency of a MIDI key, A4 (69) at 440 Hz.
double keyFrequency(int key);
