#include "wave/WaveFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "text/Text.h"
#include "wave/ByteReader.h"
#include "wave/HugePages.h"
#include "wave/SampleConversion.h"
#include "wave/SampleFormat.h"

namespace {

std::string cannotOpenText() {
    return text::pick("Soubor se vstupní nahrávkou se nepodarilo otevrit", N_("cannot open the recording"));
}
std::string readErrorText() {
    return text::pick("Soubor WAVE se nepodarilo precist (chyba pri cteni)", N_("cannot read the WAVE file (read error)"));
}
std::string notWaveText() {
    return text::pick("Nejedna se o soubor WAVE", N_("not a WAVE file"));
}
std::string compressedText() {
    return text::pick("Soubor WAVE musi byt nekomprimovany", N_("the WAVE file must be uncompressed"));
}
std::string noFormatChunkText() {
    return text::pick("V souboru WAVE chybi blok fmt", N_("the WAVE file has no fmt chunk"));
}
std::string noDataChunkText() {
    return text::pick("V souboru WAVE chybi blok data", N_("the WAVE file has no data chunk"));
}
std::string truncatedHeaderText() {
    return text::pick("Soubor WAVE je neuplny", N_("the WAVE file is incomplete"));
}
std::string beyondFourGigabytesText() {
    return text::pick("Soubor WAVE je delsi nez 4 GB; jeho delka se do hlavicky nevejde a program by nacetl jen cast "
                      "nahravky",
                      N_("the WAVE file is longer than 4 GB; its length does not fit its header, so only a part of "
                         "the recording would be read"));
}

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

// Passes over bytes until the last four read spell identifier, the way
// older readers found their chunks.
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

// Chunk identifiers are four printable ASCII characters.
bool plausibleIdentifier(const unsigned char* id) {
    return std::all_of(id, id + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

// Where a chunk's size field begins, found by walking or by searching.
enum class ChunkSearch { found, missing };

// Walks the chunks from the reader's place after passing over skipFirst
// bytes, to the chunk named identifier, and leaves the reader at its size
// field. Other chunks are passed over by their sizes, with the pad byte
// after an odd size when the writer wrote it (a zero byte), so that the
// letters of an identifier inside a comment or a list are never taken for
// the chunk. Where the walk meets bytes that are no chunk header, or a
// size past the end of the file (a damaged header), the bytes from the
// walk's start are searched for the identifier instead, as older readers
// did, when the source can go back there.
ChunkSearch findChunk(ByteReader& reader, const char* identifier, std::uint64_t skipFirst = 0) {
    const std::uint64_t start = reader.offset();
    const auto searchInstead = [&] {
        reader.seek(start);
        return findIdentifier(reader, identifier) ? ChunkSearch::found : ChunkSearch::missing;
    };
    if (skipFirst > 0) {
        const std::optional<std::uint64_t> left = reader.remaining();
        if (left && *left < skipFirst) return searchInstead();
        reader.skip(skipFirst);
        if (skipFirst % 2 == 1 && reader.peek() == 0) reader.next();
    }
    for (;;) {
        const std::uint64_t headerStart = reader.offset();
        unsigned char header[8] = {};
        const std::size_t got = reader.read(header, 8);
        if (got < 4) return got == 0 ? ChunkSearch::missing : searchInstead();
        if (!plausibleIdentifier(header)) return searchInstead();
        if (std::memcmp(header, identifier, 4) == 0) {
            reader.seek(headerStart + 4);
            return ChunkSearch::found;
        }
        if (got < 8) return searchInstead();
        const std::uint32_t size = header[4] | header[5] << 8 | header[6] << 16 | static_cast<std::uint32_t>(header[7]) << 24;
        const std::optional<std::uint64_t> left = reader.remaining();
        if (left && *left < size) return searchInstead();
        if (reader.skip(size) < size) return ChunkSearch::missing;
        if (size % 2 == 1 && reader.peek() == 0) reader.next();
    }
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

// Reads the chosen channel of up to frames complete frames, in blocks; a
// frame cut short by the end of the file is not counted. A read error fails.
// expected is how many frames the file seems to hold; it only sizes the block.
void readChannel(ByteReader& reader, std::vector<std::int16_t>& samples, const FrameLayout& layout, ChannelChoice channel,
                 std::uint32_t frames, std::uint64_t expected) {
    const std::size_t frameBytes = layout.frameBytes();
    const std::size_t framesPerBlock =
        std::min<std::uint64_t>(std::max<std::uint64_t>(1, expected), std::max<std::size_t>(1, blockBytes / frameBytes));
    std::vector<unsigned char> block(framesPerBlock * frameBytes);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t wanted = std::min<std::size_t>(framesPerBlock, frames - done);
        const std::size_t got = reader.read(block.data(), wanted * frameBytes) / frameBytes;
        if (samples.size() < done + got) samples.resize(std::max(done + got, std::min<std::size_t>(frames, 2 * samples.size())));
        convertTo16Bit(block.data(), got, layout, channel, samples.data() + done);
        done += got;
        if (got < wanted) break;
    }
    if (reader.failed()) throw std::runtime_error(readErrorText());
    samples.resize(done);
}

} // namespace

void WaveFile::load(std::string path) {
    load(path, std::cout);
}

void WaveFile::load(const std::string& path, std::ostream& warnings, ChannelChoice channel) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error(cannotOpenText());
    FileSource source(file.get());
    read(source, warnings, channel);
}

void WaveFile::loadBytes(std::string_view bytes, std::ostream& warnings, ChannelChoice channel) {
    MemorySource source(bytes);
    read(source, warnings, channel);
}

void WaveFile::loadSignalBytes(std::string_view bytes, std::ostream& warnings, ChannelChoice channel,
                               SampleSink& sink) {
    MemorySource source(bytes);
    readSignal(source, warnings, channel, sink);
}

void WaveFile::loadSignal(const std::string& path, std::ostream& warnings, ChannelChoice channel,
                          SampleSink& sink) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error(cannotOpenText());
    FileSource source(file.get());
    readSignal(source, warnings, channel, sink);
}

FrameLayout WaveFile::readHeader(ByteReader& reader, std::ostream& warnings, ChannelChoice channel) {
    const auto failIfUnreadable = [&] {
        if (reader.failed()) throw std::runtime_error(readErrorText());
    };
    readIdentifier(reader, chunkId);
    failIfUnreadable();
    if (std::strcmp(chunkId, "RIFF") != 0)
        warnings << text::pick("Error: RIFF", N_("warning: the file does not start with RIFF; read as a RIFF file"))
                 << std::endl;
    reader.field(riffSize);
    readIdentifier(reader, chunkId);
    if (std::strcmp(chunkId, "WAVE") != 0) throw std::runtime_error(notWaveText());

    if (findChunk(reader, "fmt ") == ChunkSearch::missing) {
        failIfUnreadable();
        throw std::runtime_error(noFormatChunkText());
    }
    bool complete = reader.field(formatChunkSize);
    const std::uint64_t fieldsStart = reader.offset();
    complete = reader.field(audioFormat) && complete;
    complete = reader.field(channels) && reader.field(sampleRate) && reader.field(byteRate) &&
               reader.field(blockAlign) && reader.field(bitsPerSample) && complete;
    failIfUnreadable();
    if (!complete) throw std::runtime_error(truncatedHeaderText());
    auto formatCode = static_cast<std::uint16_t>(audioFormat);
    if (audioFormat == extensibleFormat) {
        formatCode = subFormatCode(reader);
        if (formatCode == 0) throw UnsupportedEncoding(compressedText());
    }
    const auto encoding = sampleEncoding(formatCode, static_cast<std::uint16_t>(bitsPerSample));
    if (const std::string* refusal = std::get_if<std::string>(&encoding)) throw UnsupportedEncoding(*refusal);
    requireChannel(channel, channels);

    // The rest of a longer format chunk is passed over by its size.
    const std::uint64_t fieldsRead = reader.offset() - fieldsStart;
    const std::uint64_t formatRest = formatChunkSize > fieldsRead ? formatChunkSize - fieldsRead : 0;
    if (findChunk(reader, "data", formatRest) == ChunkSearch::missing) {
        failIfUnreadable();
        throw std::runtime_error(noDataChunkText());
    }
    if (!reader.field(dataSize)) throw std::runtime_error(truncatedHeaderText());

    // Zero or one channel is one stream; otherwise frames of every channel.
    // The frame is sized by the sample width and the channel count, not by
    // blockAlign, which careless writers get wrong.
    return FrameLayout{std::get<SampleEncoding>(encoding), static_cast<std::size_t>(std::max<int>(1, channels))};
}

namespace {

// Reads the samples after the data chunk's size field into samples.
// Reads the chosen channel of up to frames complete frames in blocks and
// hands each block to sink at full precision; returns the frames read.
std::uint32_t streamChannel(ByteReader& reader, const FrameLayout& layout, ChannelChoice channel, std::uint32_t frames,
                            SampleSink& sink) {
    const std::size_t frameBytes = layout.frameBytes();
    const std::size_t framesPerBlock = std::max<std::size_t>(1, blockBytes / frameBytes);
    std::vector<unsigned char> block(framesPerBlock * frameBytes);
    std::vector<float> values(framesPerBlock);
    std::uint32_t done = 0;
    while (done < frames) {
        const std::size_t wanted = std::min<std::size_t>(framesPerBlock, frames - done);
        const std::size_t got = reader.read(block.data(), wanted * frameBytes) / frameBytes;
        convertToFloat(block.data(), got, layout, channel, values.data());
        sink.take(values.data(), got);
        done += static_cast<std::uint32_t>(got);
        if (got < wanted) break;
    }
    if (reader.failed()) throw std::runtime_error(readErrorText());
    return done;
}

void readData(ByteReader& reader, std::uint32_t dataSize, const FrameLayout& layout, ChannelChoice channel,
              std::vector<std::int16_t>& samples) {
    const std::size_t frameBytes = layout.frameBytes();
    const auto frames = static_cast<std::uint32_t>(dataSize / frameBytes);
    // The header's size is not trusted for the allocation: a damaged file may
    // claim gigabytes, so the storage is what the rest of the file can hold.
    // RIFF sizes have 32 bits: data beyond 4 GB cannot be told from the
    // header (writers leave 0xFFFFFFFF or a wrapped size), so such a
    // recording is refused rather than silently cut.
    const auto available = reader.remaining();
    if (available && *available > 0xFFFFFFFFull) throw std::runtime_error(beyondFourGigabytesText());
    std::uint64_t expected = frames;
    if (available) {
        expected = std::min<std::uint64_t>(frames, *available / frameBytes);
        samples.reserve(expected);
        preferHugePages(samples.data(), samples.capacity() * sizeof(std::int16_t));
        samples.resize(samples.capacity());
    }
    readChannel(reader, samples, layout, channel, frames, expected);
}

} // namespace

void WaveFile::read(ByteSource& source, std::ostream& warnings, ChannelChoice channel) {
    ByteReader reader(source);
    const FrameLayout layout = readHeader(reader, warnings, channel);
    readData(reader, dataSize, layout, channel, samples);
    sampleCount = static_cast<std::uint32_t>(samples.size());
}

void WaveFile::readSignal(ByteSource& source, std::ostream& warnings, ChannelChoice channel, SampleSink& sink) {
    ByteReader reader(source);
    const FrameLayout layout = readHeader(reader, warnings, channel);
    const std::size_t frameBytes = layout.frameBytes();
    const auto frames = static_cast<std::uint32_t>(dataSize / frameBytes);
    const auto available = reader.remaining();
    if (available && *available > 0xFFFFFFFFull) throw std::runtime_error(beyondFourGigabytesText());
    const std::uint64_t expected = available ? std::min<std::uint64_t>(frames, *available / frameBytes) : 0;
    sink.begin(sampleRate, static_cast<std::uint16_t>(std::max<int>(0, channels)), expected);
    sampleCount = streamChannel(reader, layout, channel, frames, sink);
}
