/*
 * Turns the filtered event columns into the bytes of a Standard MIDI File and, on request, puts
 * them on disk. Construction sets the header fields, then buildScore fills score and
 * filterNeighbours derives events from it, so their order matters; fileBytes reads only the
 * results. The constructor with a path runs the other one first and then serialises again for the
 * file.
 */
#include "midi/MidiWriter.h"

#include <cstring>
#include <iostream>

#include "output/FileWriting.h"

namespace {

constexpr unsigned char programChange = 0xC3; // channel 4
constexpr unsigned char instrument = 2;
constexpr unsigned char noteOn = 0x93;        // channel 4; note-offs are note-ons of velocity 0
constexpr unsigned char velocity = 100;
constexpr unsigned char firstDelta = 1;
constexpr unsigned char endOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
// Header chunk (14 bytes), then the track chunk's id and length.
constexpr std::size_t trackDataOffset = 22;

// The low eight bits of the value's integer part.
unsigned char toByte(double value) {
    // The detour through long long keeps the low byte defined above 255, where a direct cast from
    // double is undefined: 300.0 gives 44.
    return static_cast<unsigned char>(static_cast<long long>(value) & 0xFF);
}

void appendBigEndian(std::vector<unsigned char>& bytes, std::uint32_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// Track data: program change, then per onset group the note-ons and the
// note-offs of its notes, all on one running status.
std::vector<unsigned char> trackBytes(const std::array<std::vector<double>, 4>& events, std::int32_t eventCount) {
    const auto& note = events[MidiWriter::noteRow];
    const auto& delta = events[MidiWriter::deltaRow];
    const auto& duration = events[MidiWriter::durationRow];
    const auto& onsetIndex = events[MidiWriter::onsetIndexRow];
    std::vector<unsigned char> bytes = {firstDelta, programChange, instrument};
    bool statusWritten = false;
    for (std::int32_t first = 0; first < eventCount;) {
        std::int32_t last = first + 1;
        while (last < eventCount && onsetIndex[last] == onsetIndex[last - 1]) ++last;
        // Unwritable keys are left out before any byte is emitted, so the first remaining note
        // carries the group's duration.
        std::vector<std::int32_t> group;
        for (std::int32_t c = first; c < last; ++c)
            if (isWritableKey(note[c])) group.push_back(c);
        for (std::int32_t c : group) {
            if (!statusWritten) {
                // Only the first note-on carries a status byte. The later ones can rely on it
                // because nothing but note-ons follows up to the end of the track.
                bytes.insert(bytes.end(), {firstDelta, noteOn});
                statusWritten = true;
            } else {
                bytes.push_back(toByte(delta[c]));
            }
            bytes.insert(bytes.end(), {toByte(note[c]), velocity});
        }
        // All notes of a group stop together, after the first one's duration.
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::int32_t c = group[i];
            // Three notes of duration 40 get the deltas 40, 0, 0. The durations from buildScore
            // (20, 40, 80) stay below 128 and so fit one delta byte.
            bytes.insert(bytes.end(), {i == 0 ? toByte(duration[c]) : std::uint8_t{0}, toByte(note[c]), 0});
        }
        first = last;
    }
    bytes.insert(bytes.end(), std::begin(endOfTrack), std::end(endOfTrack));
    return bytes;
}

} // namespace

bool isWritableKey(double note) {
    // Truncation goes toward zero, hence the open lower bound: -0.5 becomes key 0 and 127.9 key
    // 127. NaN fails both comparisons.
    return note > -1.0 && note < 128.0;
}

MidiWriter::MidiWriter(const PitchAnalyzer& analyzer, const WaveFile& wave) {
    // The fifth byte is the terminating zero, which fileBytes leaves out.
    std::memcpy(headerChunkId, "MThd", 5);
    std::memcpy(trackChunkId, "MTrk", 5);
    headerLength = 6;
    format = 1;
    trackCount = 1;
    division = 20;
    buildScore(analyzer, wave);
    filterNeighbours();
    // Needs the final events, so it comes after filterNeighbours.
    trackLength = static_cast<std::uint32_t>(fileBytes().size() - trackDataOffset);
}

MidiWriter::MidiWriter(const char* path, const PitchAnalyzer& analyzer, const WaveFile& wave)
    : MidiWriter(analyzer, wave) {
    const std::vector<unsigned char> bytes = fileBytes();
    // No protected path is passed, so the refusal to replace an input cannot come back here.
    const FileWriteResult result =
        writeFileReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (result.failure == FileWriteResult::Failure::open) std::cout << "Error: Open file" << std::endl;
    if (result.failure == FileWriteResult::Failure::write) std::cout << "Error: Write file" << std::endl;
}

std::vector<unsigned char> MidiWriter::fileBytes() const {
    const std::vector<unsigned char> track = trackBytes(events, eventCount);
    std::vector<unsigned char> bytes(headerChunkId, headerChunkId + 4);
    appendBigEndian(bytes, headerLength, 4);
    appendBigEndian(bytes, format, 2);
    appendBigEndian(bytes, trackCount, 2);
    appendBigEndian(bytes, division, 2);
    bytes.insert(bytes.end(), trackChunkId, trackChunkId + 4);
    appendBigEndian(bytes, static_cast<std::uint32_t>(track.size()), 4);
    bytes.insert(bytes.end(), track.begin(), track.end());
    return bytes;
}
