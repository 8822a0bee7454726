#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PitchAnalyzer;
struct WaveFile;

// The output stage of one transcription. The constructor builds the score
// from the analysis, maps frequencies to keys, drops the weaker of
// neighbouring keys that start together and writes the Standard MIDI File.
struct MidiWriter {
    // Rows of score; events uses the first four.
    enum ScoreRow : std::size_t { noteRow = 0, deltaRow = 1, durationRow = 2, onsetIndexRow = 3, peakRow = 4 };
    // Rows of droppedNotes.
    enum DropRow : std::size_t { droppedKeyRow = 0, droppedOnsetRow = 1 };

    char headerChunkId[5] = {};        // "MThd"
    char trackChunkId[5] = {};         // "MTrk"
    std::uint32_t headerLength = 0;    // 6
    std::uint32_t trackLength = 0;     // bytes of track data
    std::uint16_t format = 0;          // 1
    std::uint16_t trackCount = 0;      // 1
    std::uint16_t division = 0;        // ticks per quarter note: 20
    std::array<std::vector<double>, 5> score;        // note, delta, duration, onsetIndex, peak
    std::uint32_t noteCount = 0;                     // filled columns of score
    std::array<std::vector<double>, 2> droppedNotes; // key and onsetIndex of each drop decision
    std::array<std::vector<double>, 4> events;       // note, delta, duration, onsetIndex of written notes
    std::vector<std::uint32_t> noteSpans;            // samples from each onset to the next or to the end
    std::int32_t eventCount = 0;                     // columns of events
    std::vector<double> scoreFrequencies;            // grid frequency of each score column, Hz
    std::vector<std::uint32_t> eventColumns;         // score column of each event

    // Builds the score and the event list; writes nothing.
    MidiWriter(const PitchAnalyzer& analyzer, const WaveFile& wave);
    // Builds them and writes the file at path, reporting a failure on
    // standard output ("Error: Open file", "Error: Write file").
    MidiWriter(const char* path, const PitchAnalyzer& analyzer, const WaveFile& wave);
    MidiWriter(const MidiWriter&) = delete;
    MidiWriter& operator=(const MidiWriter&) = delete;

    void buildScore(const PitchAnalyzer& analyzer, const WaveFile& wave);
    void filterNeighbours();

    // The whole file as it is written, multi-byte values most significant
    // byte first: header chunk, then the track chunk.
    std::vector<unsigned char> fileBytes() const;
};

// MIDI key of a frequency by the fixed frequency-to-key table, or the
// frequency itself when no row of the table holds it.
double keyForFrequency(double frequency);

// A note is written only when its value truncates to a key 0 to 127: a value
// that is no key (NaN) or one of 128 or more would put a status byte into the
// note data.
bool isWritableKey(double note);
