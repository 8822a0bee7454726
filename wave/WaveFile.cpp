#include "wave/WaveFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "wave/ByteReader.h"
#include "wave/HugePages.h"
#include "wave/SampleConversion.h"
#include "wave/SampleFormat.h"

namespace {

const char* const cannotOpenText = "Soubor se vstupní nahrávkou se nepodarilo otevrit";
const char* const readErrorText = "Soubor WAVE se nepodarilo precist (chyba pri cteni)";
const char* const notWaveText = "Nejedna se o soubor WAVE";
const char* const compressedText = "Soubor WAVE musi byt nekomprimovany";
const char* const noFormatChunkText = "V souboru WAVE chybi blok fmt";
const char* const noDataChunkText = "V souboru WAVE chybi blok data";
const char* const truncatedHeaderText = "Soubor WAVE je neuplny";
const char* const beyondFourGigabytesText =
    "Soubor WAVE je delsi nez 4 GB; jeho delka se do hlavicky nevejde a program by nacetl jen cast nahravky";

constexpr std::int16_t extensibleFormat = -2; // 0xFFFE read as signed 16-bit

// Tail of the sub-format GUID of WAVE_FORMAT_EXTENSIBLE that every standard
// sub-format shares; the first two bytes carry the plain format code.
constexpr std::array<unsigned char, 14> subFormatGuidTail = {
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Samples are read in blocks of about this many bytes.
constexpr std::size_t blockBytes = std::size_t{1} << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads a four-letter identifier into id (NUL-terminated; missing bytes stay 0).
void readIdentifier(ByteReader& reader, char (&id)[5]) {
    std::memset(id, 0, sizeof id);
    reader.read(reinterpret_cast<unsigned char*>(id), 4);
}

// Passes over bytes until the last four read spell identifier.
bool findIdentifier(ByteReader& reader, const char* identifier) {
    std::uint32_t window = 0;
    const std::uint32_t wanted = static_cast<unsigned char>(identifier[0]) << 24 |
                                 static_cast<unsigned char>(identifier[1]) << 16 |
                                 static_cast<unsigned char>(identifier[2]) << 8 |
                                 static_cast<unsigned char>(identifier[3]);
    std::uint32_t seen = 0;
    for (int byte = reader.next(); byte >= 0; byte = reader.next()) {
        window = (window << 8) | static_cast<std::uint32_t>(byte);
        if (++seen >= 4 && window == wanted) return true;
    }
    return false;
}

// The extensible format names its real format in a GUID after the common
// fields: cbSize, valid bits, channel mask, then the GUID. Returns the
// format code the GUID carries, or 0 when it is no standard sub-format.
std::uint16_t subFormatCode(ByteReader& reader) {
    std::array<unsigned char, 24> extension{};
    if (reader.read(extension.data(), extension.size()) != extension.size()) return 0;
    const unsigned char* guid = extension.data() + 8;
    if (!std::equal(subFormatGuidTail.begin(), subFormatGuidTail.end(), guid + 2)) return 0;
    return static_cast<std::uint16_t>(guid[0] | guid[1] << 8);
}

// Reads the first channel of up to frames complete frames, in blocks; a frame
// cut short by the end of the file is not counted. A read error fails.
// expected is how many frames the file seems to hold; it only sizes the block.
void readFirstChannel(ByteReader& reader, std::vector<std::int16_t>& samples, std::size_t frameBytes,
                      const SampleEncoding& encoding, std::uint32_t frames, std::uint64_t expected) {
    const std::size_t framesPerBlock =
        std::min<std::uint64_t>(std::max<std::uint64_t>(1, expected), std::max<std::size_t>(1, blockBytes / frameBytes));
    std::vector<unsigned char> block(framesPerBlock * frameBytes);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t wanted = std::min<std::size_t>(framesPerBlock, frames - done);
        const std::size_t got = reader.read(block.data(), wanted * frameBytes) / frameBytes;
        if (samples.size() < done + got) samples.resize(std::max(done + got, std::min<std::size_t>(frames, 2 * samples.size())));
        convertFirstChannel(block.data(), got, frameBytes, encoding, samples.data() + done);
        done += got;
        if (got < wanted) break;
    }
    if (reader.failed()) throw std::runtime_error(readErrorText);
    samples.resize(done);
}

} // namespace

void WaveFile::load(std::string path) {
    load(path, std::cout);
}

void WaveFile::load(const std::string& path, std::ostream& warnings) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error(cannotOpenText);
    FileSource source(file.get());
    read(source, warnings);
}

void WaveFile::loadBytes(std::string_view bytes, std::ostream& warnings) {
    MemorySource source(bytes);
    read(source, warnings);
}

void WaveFile::read(ByteSource& source, std::ostream& warnings) {
    ByteReader reader(source);
    const auto failIfUnreadable = [&] {
        if (reader.failed()) throw std::runtime_error(readErrorText);
    };
    readIdentifier(reader, chunkId);
    failIfUnreadable();
    if (std::strcmp(chunkId, "RIFF") != 0) warnings << "Error: RIFF" << std::endl;
    reader.field(riffSize);
    readIdentifier(reader, chunkId);
    if (std::strcmp(chunkId, "WAVE") != 0) throw std::runtime_error(notWaveText);

    if (!findIdentifier(reader, "fmt ")) {
        failIfUnreadable();
        throw std::runtime_error(noFormatChunkText);
    }
    bool complete = reader.field(formatChunkSize);
    complete = reader.field(audioFormat) && complete;
    complete = reader.field(channels) && reader.field(sampleRate) && reader.field(byteRate) &&
               reader.field(blockAlign) && reader.field(bitsPerSample) && complete;
    failIfUnreadable();
    if (!complete) throw std::runtime_error(truncatedHeaderText);
    auto formatCode = static_cast<std::uint16_t>(audioFormat);
    if (audioFormat == extensibleFormat) {
        formatCode = subFormatCode(reader);
        if (formatCode == 0) throw std::runtime_error(compressedText);
    }
    const auto encoding = sampleEncoding(formatCode, static_cast<std::uint16_t>(bitsPerSample));
    if (const std::string* refusal = std::get_if<std::string>(&encoding)) throw std::runtime_error(*refusal);

    if (!findIdentifier(reader, "data")) {
        failIfUnreadable();
        throw std::runtime_error(noDataChunkText);
    }
    if (!reader.field(dataSize)) throw std::runtime_error(truncatedHeaderText);

    // Zero or one channel is one stream; otherwise the first of each frame.
    // The frame is sized by the sample width and the channel count, not by
    // blockAlign, which careless writers get wrong.
    const SampleEncoding& sample = std::get<SampleEncoding>(encoding);
    const std::size_t frameBytes = sample.containerBytes * static_cast<std::size_t>(std::max<int>(1, channels));
    const auto frames = static_cast<std::uint32_t>(dataSize / frameBytes);
    // The header's size is not trusted for the allocation: a damaged file may
    // claim gigabytes, so the storage is what the rest of the file can hold.
    // RIFF sizes have 32 bits: data beyond 4 GB cannot be told from the
    // header (writers leave 0xFFFFFFFF or a wrapped size), so such a
    // recording is refused rather than silently cut.
    const auto available = reader.remaining();
    if (available && *available > 0xFFFFFFFFull) throw std::runtime_error(beyondFourGigabytesText);
    std::uint64_t expected = frames;
    if (available) {
        expected = std::min<std::uint64_t>(frames, *available / frameBytes);
        samples.reserve(expected);
        preferHugePages(samples.data(), samples.capacity() * sizeof(std::int16_t));
        samples.resize(samples.capacity());
    }
    readFirstChannel(reader, samples, frameBytes, sample, frames, expected);
    sampleCount = static_cast<std::uint32_t>(samples.size());
}
