/*
 * Serialises a Transcription into a one-track MIDI file in memory. timedEvents flattens the notes
 * into a sorted list of presses and releases; trackData walks that list, keeping in now the tick
 * of the last event written, from which each delta is measured. midiFileBytes builds the track
 * before the header because the chunk length has to precede the data.
 */
#include "output/MidiOutput.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct TimedEvent {
    std::uint64_t tick;
    bool noteOff;          // note-offs sort before note-ons of the same tick
    std::uint8_t key;
    std::uint8_t velocity; // 0 for a note-off
};

void appendBigEndian(std::string& bytes, std::uint32_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

// The standard's variable-length quantity: seven bits a byte, most
// significant first, every byte but the last with its top bit set.
void appendVariableLength(std::string& bytes, std::uint64_t value) {
    // Four groups of seven bits are the longest form allowed, so the cap also keeps the groups
    // array from overflowing.
    value = std::min<std::uint64_t>(value, 0x0FFFFFFF);
    char groups[4];
    int count = 0;
    // Groups are collected from the low end and written backwards: 200 splits into 0x48 and 0x01
    // and comes out as 0x81 0x48. The do loop gives zero its one byte.
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    while (count > 1) bytes.push_back(static_cast<char>(groups[--count] | 0x80));
    bytes.push_back(groups[0]);
}

// Writes no delta time; the caller must have appended one just before. The tempo takes three
// bytes: 500000 becomes 07 A1 20.
void appendTempo(std::string& track, std::uint32_t microsecondsPerQuarter) {
    track += std::string("\xFF\x51\x03", 3);
    appendBigEndian(track, microsecondsPerQuarter, 3);
}

std::vector<TimedEvent> timedEvents(const std::vector<TranscribedNote>& notes) {
    std::vector<TimedEvent> events;
    events.reserve(notes.size() * 2);
    for (const TranscribedNote& note : notes) {
        const auto key = static_cast<std::uint8_t>(note.key & 0x7F);
        // The lower limit is 1 because a note-on of velocity 0 would be read as a release.
        const auto velocity = static_cast<std::uint8_t>(std::clamp(note.velocity, 1, 127));
        events.push_back({note.startTick, false, key, velocity});
        // Widened before the addition, so a late start plus a long duration cannot wrap.
        events.push_back({std::uint64_t{note.startTick} + note.durationTicks, true, key, 0});
    }
    // Releases go first so that a key struck again at the tick where it ends is not silenced by
    // its own earlier note-off.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.noteOff && !b.noteOff;
    });
    return events;
}

std::string trackData(const Transcription& transcription) {
    const MidiLayout& layout = transcription.midi;
    std::string track;
    std::uint64_t now = 0;
    if (layout.beatsPerBar > 0) {
        // Time signature beatsPerBar/4, a click every quarter, 8 32nds a quarter.
        track += std::string("\x00\xFF\x58\x04", 4);
        track.push_back(static_cast<char>(layout.beatsPerBar));
        track += std::string("\x02\x18\x08", 3);
    }
    // The single tempo counts only when there is no list of changes.
    if (layout.tempo > 0 && layout.tempoChanges.empty()) {
        track.push_back('\0');
        appendTempo(track, layout.tempo);
    }
    appendVariableLength(track, layout.programTick);
    now = layout.programTick;
    track.push_back(static_cast<char>(0xC0 | (layout.channel & 0x0F)));
    track.push_back(static_cast<char>(layout.program & 0x7F));
    bool statusWritten = false;
    auto tempo = layout.tempoChanges.begin();
    for (const TimedEvent& event : timedEvents(transcription.notes)) {
        // Tempo changes up to the note's tick come first; a meta event
        // ends the running status.
        for (; tempo != layout.tempoChanges.end() && tempo->tick <= event.tick; ++tempo) {
            // A change that lies before now is moved up to it, since a delta cannot be negative.
            const std::uint64_t tick = std::max<std::uint64_t>(tempo->tick, now);
            appendVariableLength(track, tick - now);
            now = tick;
            appendTempo(track, tempo->microsecondsPerQuarter);
            statusWritten = false;
        }
        // Notes ahead of the program change are held back to it: with programTick 10, a note at
        // tick 4 gets delta 0.
        const std::uint64_t tick = std::max(event.tick, now);
        appendVariableLength(track, tick - now);
        now = tick;
        if (!statusWritten) track.push_back(static_cast<char>(0x90 | (layout.channel & 0x0F)));
        statusWritten = true;
        track.push_back(static_cast<char>(event.key));
        track.push_back(static_cast<char>(event.velocity));
    }
    // The explicit length is needed because the literal starts with a zero byte, where a plain
    // conversion would stop.
    track += std::string("\x00\xFF\x2F\x00", 4);
    return track;
}

} // namespace

std::string midiFileBytes(const Transcription& transcription) {
    const std::string track = trackData(transcription);
    std::string bytes = "MThd";
    appendBigEndian(bytes, 6, 4);
    appendBigEndian(bytes, 1, 2); // format 1
    appendBigEndian(bytes, 1, 2); // one track
    appendBigEndian(bytes, transcription.midi.division, 2);
    bytes += "MTrk";
    appendBigEndian(bytes, static_cast<std::uint32_t>(track.size()), 4);
    return bytes + track;
}
