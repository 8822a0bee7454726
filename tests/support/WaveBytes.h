#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds WAVE files byte by byte, so that tests can shape every chunk.
namespace wavebytes {

std::string le16(std::uint16_t value);
std::string le32(std::uint32_t value);

// An identifier, its size field and its body (padded to an even length).
std::string chunk(const std::string& id, const std::string& body);

// The 16 bytes of format fields from the format code to the sample width.
std::string formatFields(std::uint16_t format, std::uint16_t channels, std::uint32_t sampleRate,
                         std::uint16_t bitsPerSample);

// The 24-byte extension of WAVE_FORMAT_EXTENSIBLE naming subFormat.
std::string extensibleTail(std::uint16_t subFormat, std::uint16_t bitsPerSample);

// "RIFF", a size field, the form and the chunks.
std::string riff(const std::string& chunks, const std::string& form = "WAVE", const std::string& magic = "RIFF");

// A complete PCM file: format chunk and data chunk.
std::string pcmFile(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample,
                    const std::string& data);

// Little-endian 16-bit samples.
std::string pcm16(const std::vector<std::int16_t>& samples);

} // namespace wavebytes
