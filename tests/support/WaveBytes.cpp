/*
 * Assembles WAVE files as strings from the inside out: little-endian integers make up fields,
 * fields make up chunk bodies, and the chunks are wrapped in a RIFF header. Sizes are computed
 * from the strings passed in, so a test that wants a wrong size writes that chunk by hand.
 */
#include "support/WaveBytes.h"

namespace wavebytes {

std::string le16(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32(std::uint32_t value) {
    return le16(static_cast<std::uint16_t>(value & 0xFFFF)) + le16(static_cast<std::uint16_t>(value >> 16));
}

std::string chunk(const std::string& id, const std::string& body) {
    // The size field counts the body without the pad byte.
    std::string bytes = id + le32(static_cast<std::uint32_t>(body.size())) + body;
    if (body.size() % 2 != 0) bytes += '\0';
    return bytes;
}

std::string formatFields(std::uint16_t format, std::uint16_t channels, std::uint32_t sampleRate,
                         std::uint16_t bitsPerSample) {
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    // Two channels of 16 bits give a block of 4 bytes, and at 48000 Hz a byte rate of 192000.
    return le16(format) + le16(channels) + le32(sampleRate) + le32(sampleRate * blockAlign) + le16(blockAlign) +
           le16(bitsPerSample);
}

std::string extensibleTail(std::uint16_t subFormat, std::uint16_t bitsPerSample) {
    static const char guidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    // 22 counts the bytes after the size field: 2 + 4 + 2 + 14. The tail's length is given because
    // the array starts with a zero byte, where a plain C string would end.
    return le16(22) + le16(bitsPerSample) + le32(0) + le16(subFormat) + std::string(guidTail, 14);
}

std::string riff(const std::string& chunks, const std::string& form, const std::string& magic) {
    // The size counts the four letters of the form and the chunks, but not the magic or the size
    // field itself.
    return magic + le32(static_cast<std::uint32_t>(4 + chunks.size())) + form + chunks;
}

std::string pcmFile(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                    const std::string& data) {
    return riff(chunk("fmt ", formatFields(1, channels, sampleRate, bitsPerSample)) + chunk("data", data));
}

std::string pcm16(const std::vector<std::int16_t>& samples) {
    std::string bytes;
    for (std::int16_t sample : samples) bytes += le16(static_cast<std::uint16_t>(sample));
    return bytes;
}

} // namespace wavebytes
