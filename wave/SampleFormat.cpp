/*
 * Decides from a format code and a sample width whether samples can be decoded, and gives either
 * their encoding or a text explaining the refusal. Nothing is thrown here: the caller looks at
 * which alternative the variant holds, and WaveFile turns a text into UnsupportedEncoding.
 */
#include "wave/SampleFormat.h"

#include <array>
#include <utility>

#include "text/Text.h"

namespace {

std::string compressedText() {
    return text::pick("Soubor WAVE musi byt nekomprimovany", N_("the WAVE file must be uncompressed"));
}
// Fills the second placeholder of the refusals that name a width or a format.
std::string whatIsRead() {
    return text::pick("program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech",
                      N_("the program reads PCM of 1 to 32 bits and IEEE float of 32 or 64 bits"));
}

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
        // The width is unsigned here, so a negative header field arrives as a large number and is
        // refused too.
        if (bitsPerSample < 1 || bitsPerSample > 32)
            return text::fill(text::pick("Soubor WAVE ma vzorky PCM o {} bitech; {}", N_("the WAVE file has PCM samples of {} bits; {}")),
                              {bits, whatIsRead()});
        // Rounds up to whole bytes: 12 bits take 2 bytes and 20 bits take 3.
        return SampleEncoding{Kind::integer, (bitsPerSample + 7u) / 8u};
    }
    if (formatCode == waveformat::ieeeFloat) {
        if (bitsPerSample != 32 && bitsPerSample != 64)
            return text::fill(text::pick("Soubor WAVE ma vzorky IEEE float o {} bitech; {}",
                                         N_("the WAVE file has IEEE float samples of {} bits; {}")),
                              {bits, whatIsRead()});
        // Gives 4 or 8 bytes, the two widths that the sample conversion tells apart as float and
        // double.
        return SampleEncoding{Kind::floatingPoint, bitsPerSample / 8u};
    }
    for (const auto& [code, name] : knownCompressed)
        if (code == formatCode)
            return text::fill(text::pick("Soubor WAVE je komprimovany ve formatu {}; {}",
                                         N_("the WAVE file is compressed as {}; {}")),
                              {name, whatIsRead()});
    // Codes outside the table get the general text, including the extensible code itself if it was
    // not replaced by its sub-format's code beforehand.
    return compressedText();
}
