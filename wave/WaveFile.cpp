#include "wave/WaveFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const char* const cannotOpenText = "Soubor se vstupní nahrávkou se nepodarilo otevrit";
const char* const notWaveText = "Nejedna se o soubor WAVE";
const char* const compressedText = "Soubor WAVE musi byt nekomprimovany";
const char* const noFormatChunkText = "V souboru WAVE chybi blok fmt";
const char* const noDataChunkText = "V souboru WAVE chybi blok data";
const char* const truncatedHeaderText = "Soubor WAVE je neuplny";
const char* const unsupportedWidthText = "Soubor WAVE musi mit vzorky o 8, 16, 24 nebo 32 bitech";

constexpr std::int16_t pcmFormat = 1;
constexpr std::int16_t extensibleFormat = -2; // 0xFFFE read as signed 16-bit

// Tail of the sub-format GUID of WAVE_FORMAT_EXTENSIBLE that every standard
// sub-format shares; the first two bytes carry the plain format code.
constexpr std::array<unsigned char, 14> subFormatGuidTail = {
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Buffered byte source over a FILE*: the chunk search goes byte by byte, and
// a recording can hold megabytes of other chunks, so bytes come from a block
// buffer rather than one library call each.
class ByteReader {
public:
    explicit ByteReader(std::FILE* file) : file_(file) {}

    // Next byte, or -1 at the end of the file.
    int next() {
        if (position_ == filled_ && !refill()) return -1;
        return buffer_[position_++];
    }

    // Copies up to count bytes; returns how many were there.
    std::size_t read(unsigned char* target, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            if (position_ == filled_ && !refill()) break;
            const std::size_t step = std::min(count - done, filled_ - position_);
            std::memcpy(target + done, buffer_.data() + position_, step);
            position_ += step;
            done += step;
        }
        return done;
    }

    // Reads a little-endian field of width bytes; bytes past the end of the
    // file count as 0 and make the result false.
    template <typename T>
    bool field(T& value, std::size_t width = sizeof(T)) {
        unsigned char bytes[4] = {};
        const bool complete = read(bytes, width) == width;
        std::uint32_t raw = 0;
        for (std::size_t i = width; i-- > 0;) raw = (raw << 8) | bytes[i];
        value = static_cast<T>(raw);
        return complete;
    }

    // Bytes left from the current position to the end of the file, when the
    // file can tell (a pipe cannot).
    std::optional<std::uint64_t> remaining() {
        const long here = std::ftell(file_);
        if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return std::nullopt;
        const long end = std::ftell(file_);
        if (std::fseek(file_, here, SEEK_SET) != 0 || end < here) return std::nullopt;
        return static_cast<std::uint64_t>(end - here) + (filled_ - position_);
    }

private:
    bool refill() {
        filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        position_ = 0;
        return filled_ > 0;
    }

    std::FILE* file_;
    std::array<unsigned char, 1 << 16> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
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
// fields: cbSize, valid bits, channel mask, then the GUID.
bool hasPcmSubFormat(ByteReader& reader) {
    std::array<unsigned char, 24> extension{};
    if (reader.read(extension.data(), extension.size()) != extension.size()) return false;
    const unsigned char* guid = extension.data() + 8;
    return guid[0] == 0x01 && guid[1] == 0x00 &&
           std::equal(subFormatGuidTail.begin(), subFormatGuidTail.end(), guid + 2);
}

// 16-bit value of the same signal from one stored sample of width bytes.
std::int16_t toSixteenBits(const unsigned char* sample, std::size_t width) {
    switch (width) {
    case 1: return static_cast<std::int16_t>((sample[0] - 128) * 256);
    case 2: return static_cast<std::int16_t>(sample[0] | sample[1] << 8);
    default: // 24 and 32 bits: the top two bytes
        return static_cast<std::int16_t>(sample[width - 2] | sample[width - 1] << 8);
    }
}

// Appends the first channel of up to frames complete frames, read in blocks;
// a frame cut short by the end of the file is not counted.
void readFirstChannel(ByteReader& reader, std::vector<std::int16_t>& samples,
                      std::size_t frameBytes, std::size_t sampleBytes, std::uint32_t frames) {
    constexpr std::size_t blockBytes = 1 << 16;
    const std::size_t framesPerBlock = std::max<std::size_t>(1, blockBytes / frameBytes);
    std::vector<unsigned char> block(framesPerBlock * frameBytes);
    std::uint32_t done = 0;
    while (done < frames) {
        const std::size_t wanted = std::min<std::size_t>(framesPerBlock, frames - done);
        const std::size_t got = reader.read(block.data(), wanted * frameBytes) / frameBytes;
        for (std::size_t i = 0; i < got; ++i)
            samples.push_back(toSixteenBits(block.data() + i * frameBytes, sampleBytes));
        done += static_cast<std::uint32_t>(got);
        if (got < wanted) break;
    }
}

} // namespace

void WaveFile::load(std::string path) {
    load(path, std::cout);
}

void WaveFile::load(const std::string& path, std::ostream& warnings) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error(cannotOpenText);
    ByteReader reader(file.get());

    readIdentifier(reader, chunkId);
    if (std::strcmp(chunkId, "RIFF") != 0) warnings << "Error: RIFF" << std::endl;
    reader.field(riffSize);
    readIdentifier(reader, chunkId);
    if (std::strcmp(chunkId, "WAVE") != 0) throw std::runtime_error(notWaveText);

    if (!findIdentifier(reader, "fmt ")) throw std::runtime_error(noFormatChunkText);
    bool complete = reader.field(formatChunkSize);
    complete = reader.field(audioFormat) && complete;
    if (complete && audioFormat != pcmFormat && audioFormat != extensibleFormat)
        throw std::runtime_error(compressedText);
    complete = reader.field(channels) && reader.field(sampleRate) && reader.field(byteRate) &&
               reader.field(blockAlign) && reader.field(bitsPerSample) && complete;
    if (!complete) throw std::runtime_error(truncatedHeaderText);
    if (audioFormat == extensibleFormat && !hasPcmSubFormat(reader))
        throw std::runtime_error(compressedText);
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        throw std::runtime_error(unsupportedWidthText);

    if (!findIdentifier(reader, "data")) throw std::runtime_error(noDataChunkText);
    if (!reader.field(dataSize)) throw std::runtime_error(truncatedHeaderText);

    // Zero or one channel is one stream; otherwise the first of each frame.
    const std::size_t sampleBytes = static_cast<std::size_t>(bitsPerSample) / 8;
    const std::size_t frameBytes = sampleBytes * static_cast<std::size_t>(std::max<int>(1, channels));
    const auto frames = static_cast<std::uint32_t>(dataSize / frameBytes);
    // The header's size is not trusted for the allocation: a damaged file may
    // claim gigabytes, so the storage is what the rest of the file can hold.
    if (const auto available = reader.remaining())
        samples.reserve(std::min<std::uint64_t>(frames, *available / frameBytes));
    readFirstChannel(reader, samples, frameBytes, sampleBytes, frames);
    sampleCount = static_cast<std::uint32_t>(samples.size());
}
