#include "wave/SampleFormat.h"

#include <array>
#include <utility>

namespace {

const char* const compressedText = "Soubor WAVE musi byt nekomprimovany";
const char* const whatIsRead = "program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech";

// Compressed formats that users meet in WAVE files, by name.
constexpr std::array<std::pair<std::uint16_t, const char*>, 8> knownCompressed = {{
    {0x0002, "Microsoft ADPCM"},
    {0x0006, "A-law"},
    {0x0007, "mu-law"},
    {0x0011, "IMA ADPCM"},
    {0x0031, "GSM 6.10"},
    {0x0050, "MPEG"},
    {0x0055, "MP3"},
    {0x2000, "AC-3"},
}};

} // namespace

std::variant<SampleEncoding, std::string> sampleEncoding(std::uint16_t formatCode, std::uint16_t bitsPerSample) {
    using Kind = SampleEncoding::Kind;
    const std::string bits = std::to_string(bitsPerSample);
    if (formatCode == waveformat::pcm) {
        if (bitsPerSample < 1 || bitsPerSample > 32)
            return "Soubor WAVE ma vzorky PCM o " + bits + " bitech; " + whatIsRead;
        return SampleEncoding{Kind::integer, (bitsPerSample + 7u) / 8u};
    }
    if (formatCode == waveformat::ieeeFloat) {
        if (bitsPerSample != 32 && bitsPerSample != 64)
            return "Soubor WAVE ma vzorky IEEE float o " + bits + " bitech; " + whatIsRead;
        return SampleEncoding{Kind::floatingPoint, bitsPerSample / 8u};
    }
    for (const auto& [code, name] : knownCompressed)
        if (code == formatCode)
            return std::string("Soubor WAVE je komprimovany ve formatu ") + name + "; " + whatIsRead;
    return std::string(compressedText);
}
