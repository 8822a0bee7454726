/*
 * Builds note lists, has them mixed into 16-bit samples and writes the result as WAVE files. The
 * long recording synthesizes one pattern and streams it repeatedly behind a hand-written header,
 * so its memory use does not grow with the length; the short one is mixed whole.
 */
#include "bench/LongRecording.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "tools/Synth.h"

namespace {

void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::vector<std::int16_t> phrase(unsigned rate) {
    const double chords[4][3] = {{195, 245, 295}, {185, 220, 295}, {195, 245, 330}, {195, 260, 330}};
    const double melody[] = {390, 440, 520, 590, 660, 590, 520, 440};
    std::vector<SynthNote> notes;
    for (int bar = 0; bar < 8; ++bar) {
        // Eight bars of 2.5 s fill the 20 s mix. The last chord is given the span 17.6 to 19.7 s,
        // inside the buffer.
        const double t = bar * 2.5;
        for (double f : chords[bar % 4]) notes.push_back({f, t + 0.1, 2.1, 3500});
        for (int n = 0; n < 4; ++n) notes.push_back({melody[(bar + n) % 8], t + 0.1 + n * 0.55, 0.4, 5000});
    }
    std::vector<double> mix(static_cast<std::size_t>(20.0 * rate), 0.0);
    addNotes(mix, notes, Timbre{{1.0, 0.3, 0.1}, 2.0}, rate);
    return toSamples(mix);
}

} // namespace

bool writeLongRecording(const std::string& path, double seconds, unsigned sampleRate) {
    const std::vector<std::int16_t> pattern = phrase(sampleRate);
    const auto frames = static_cast<std::uint32_t>(seconds * sampleRate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The sizes follow from the frame count, so the header needs no patching afterwards: 600 s at
    // 48000 Hz give 28,800,000 frames and 115,200,000 data bytes. The 36 counts the header bytes
    // after this field.
    putLittleEndian(out, 36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    for (auto [value, bytes] : {std::pair{16u, 4}, {1u, 2}, {2u, 2}, {sampleRate, 4}, {sampleRate * 4, 4}, {4u, 2}, {16u, 2}})
        putLittleEndian(out, value, bytes);
    out.write("data", 4);
    putLittleEndian(out, frames * 4, 4);
    std::string block;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::int16_t left = pattern[i % pattern.size()];
        // The product is computed as int, so it cannot overflow 16 bits before the division: 10000
        // becomes 8000.
        const auto right = static_cast<std::int16_t>(left * 4 / 5);
        for (std::int16_t sample : {left, right}) {
            block += static_cast<char>(static_cast<std::uint16_t>(sample) & 0xFF);
            block += static_cast<char>(static_cast<std::uint16_t>(sample) >> 8);
        }
        if (block.size() >= (1 << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
    // Closing flushes what is still buffered, so a late write error also reaches the check below.
    out.close();
    return !out.fail();
}

std::vector<std::int16_t> thirtySecondSamples() {
    std::vector<SynthNote> notes;
    const double frequencies[] = {110, 130, 165, 195, 220, 260, 295, 330, 390, 440, 520, 660, 880};
    // Step 0 takes indices 0, 4 and 8, the chord 110, 220 and 390 Hz; step 1 takes index 5 alone,
    // 260 Hz.
    for (int step = 0; step < 60; ++step)
        for (int v = 0; v < (step % 3 == 0 ? 3 : 1); ++v)
            notes.push_back({frequencies[(step * 5 + v * 4) % 13], step * 0.5, 0.3, 7000.0});
    std::vector<double> mix(30 * 44100, 0.0);
    addNotes(mix, notes, Timbre{{1.0, 0.3, 0.1}, 2.0}, 44100);
    return toSamples(mix);
}

bool writeThirtySecondRecording(const std::string& path) {
    return writeMonoWave(path, thirtySecondSamples(), 44100);
}
