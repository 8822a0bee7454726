#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

// How one stored sample is encoded.
struct SampleEncoding {
    enum class Kind { integer, floatingPoint };
    Kind kind = Kind::integer;
    std::size_t containerBytes = 2; // bytes a sample takes in a frame
};

// Format codes of the format chunk.
namespace waveformat {
constexpr std::uint16_t pcm = 1;
constexpr std::uint16_t ieeeFloat = 3;
constexpr std::uint16_t extensible = 0xFFFE;
} // namespace waveformat

// The encoding of a file's samples from its format code (for the extensible
// format, the code its sub-format names) and its sample width, or the Czech
// text that says why the program cannot read it.
std::variant<SampleEncoding, std::string> sampleEncoding(std::uint16_t formatCode, std::uint16_t bitsPerSample);
