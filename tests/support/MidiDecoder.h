#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small Standard MIDI File reader for the tests, written apart from the
// writer: it follows delta times, running status and note-on/note-off pairs.
struct DecodedNote {
    int key;
    long start; // tick at which the note starts
    long length;
    bool operator==(const DecodedNote&) const = default;
};

struct DecodedTempo {
    long tick;
    long microsecondsPerQuarter;
};

struct DecodedMidi {
    int format = -1;
    int trackCount = -1;
    int division = -1;
    std::uint32_t declaredTrackLength = 0;
    std::size_t trackBytes = 0; // bytes after the track length field
    std::vector<int> programs;  // program numbers of program changes
    std::vector<DecodedNote> notes; // in the order they end
    std::vector<DecodedTempo> tempos; // tempo meta events in order
    int beatsPerBar = 0;              // of the time signature; 0 when none
    bool endOfTrack = false;
    std::string error; // empty when the file decoded cleanly

    // Real time of a tick under the tempo events.
    double secondsAt(long tick) const;
};

DecodedMidi decodeMidi(const std::string& bytes);
