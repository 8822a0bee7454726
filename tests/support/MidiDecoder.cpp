/*
 * Decodes the bytes of a single-track Standard MIDI File into a DecodedMidi. The header is checked
 * first, then the track is walked event by event through a cursor that throws a string when the
 * bytes run out. Format errors are thrown the same way and end up as text in the error field, so a
 * caller has to look there before using the rest; whatever was read before the failure stays in
 * the result. The tempo changes gathered on the way, together with the division, later turn ticks
 * into seconds.
 */
#include "support/MidiDecoder.h"

#include <map>
#include <deque>

namespace {

// Holds a reference to the bytes, so the string must outlive the cursor.
class Cursor {
public:
    explicit Cursor(const std::string& bytes) : bytes_(bytes) {}
    bool done() const { return position_ >= bytes_.size(); }
    std::size_t position() const { return position_; }
    int byte() {
        if (done()) throw std::string("unexpected end of file");
        return static_cast<unsigned char>(bytes_[position_++]);
    }
    std::uint32_t bigEndian(int width) {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<std::uint32_t>(byte());
        return value;
    }
    // Each byte adds seven bits, high bits first, and a set top bit means another byte follows:
    // 0x81 0x48 gives 1 * 128 + 72 = 200. A fourth byte that still has the top bit set is an
    // error.
    std::uint32_t variableLength() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int b = byte();
            value = (value << 7) | static_cast<std::uint32_t>(b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw std::string("variable-length quantity too long");
    }
    std::string text(int length) {
        std::string result;
        for (int i = 0; i < length; ++i) result += static_cast<char>(byte());
        return result;
    }

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

} // namespace

DecodedMidi decodeMidi(const std::string& bytes) {
    DecodedMidi midi;
    try {
        Cursor in(bytes);
        if (in.text(4) != "MThd" || in.bigEndian(4) != 6) throw std::string("bad header chunk");
        midi.format = static_cast<int>(in.bigEndian(2));
        midi.trackCount = static_cast<int>(in.bigEndian(2));
        midi.division = static_cast<int>(in.bigEndian(2));
        if (in.text(4) != "MTrk") throw std::string("bad track chunk");
        midi.declaredTrackLength = in.bigEndian(4);
        midi.trackBytes = bytes.size() - in.position();
        long tick = 0;
        int status = 0;
        // Start ticks of the open notes by key, without regard to channel. A note-off closes the
        // oldest start, so overlapping notes of one key end in the order they began.
        std::map<int, std::deque<long>> sounding;
        while (!midi.endOfTrack) {
            tick += static_cast<long>(in.variableLength());
            int first = in.byte();
            // Running status: a byte below 0x80 is already the first data byte of an event that
            // reuses the last status. A new channel status needs one more read to reach the same
            // point.
            if (first & 0x80) {
                status = first;
                if (status != 0xFF) first = in.byte();
            } else if (status == 0 || status == 0xFF) {
                throw std::string("data byte without a status");
            }
            if (status == 0xFF) {
                const int type = in.byte();
                const std::string data = in.text(static_cast<int>(in.variableLength()));
                midi.endOfTrack = type == 0x2F;
                if (type == 0x51 && data.size() == 3)
                    midi.tempos.push_back({tick, static_cast<long>(static_cast<unsigned char>(data[0])) << 16 |
                                                     static_cast<unsigned char>(data[1]) << 8 |
                                                     static_cast<unsigned char>(data[2])});
                if (type == 0x58 && data.size() == 4) midi.beatsPerBar = static_cast<unsigned char>(data[0]);
                // A meta event ends running status, so the next event must bring its own status
                // byte.
                status = 0;
            } else if ((status & 0xF0) == 0xC0) {
                // A program change has one data byte, which is already in first.
                midi.programs.push_back(first);
            } else if ((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) {
                const int key = first, velocity = in.byte();
                if (key > 127 || velocity > 127) throw std::string("data byte above 127");
                // A note-on with velocity 0 counts as a note-off.
                if ((status & 0xF0) == 0x90 && velocity > 0) {
                    sounding[key].push_back(tick);
                } else {
                    if (sounding[key].empty()) throw std::string("note-off without note-on");
                    midi.notes.push_back({key, sounding[key].front(), tick - sounding[key].front()});
                    sounding[key].pop_front();
                }
            } else {
                throw std::string("unexpected status byte");
            }
        }
        if (!in.done()) throw std::string("bytes after the end of track");
        for (const auto& [key, starts] : sounding)
            if (!starts.empty()) throw std::string("note left sounding");
    } catch (const std::string& error) {
        midi.error = error;
    }
    return midi;
}

double DecodedMidi::secondsAt(long tick) const {
    double seconds = 0.0;
    long at = 0;
    long tempo = 500000; // the standard's default
    for (const DecodedTempo& change : tempos) {
        // A change at the tick itself has no effect on the time before it. With division 480 and a
        // change to 250000 at tick 480, tick 960 lies at 0.5 + 0.25 = 0.75 seconds.
        if (change.tick >= tick) break;
        seconds += static_cast<double>(change.tick - at) * tempo / 1e6 / division;
        at = change.tick;
        tempo = change.microsecondsPerQuarter;
    }
    return seconds + static_cast<double>(tick - at) * tempo / 1e6 / division;
}
