#include "input/SoundFileDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include <sndfile.h>

#include "text/Text.h"

static_assert(std::endian::native == std::endian::little,
              "decoded integers are handed to the sample conversion as little-endian bytes");

namespace {

// Frames decoded at a time: a block of a few hundred kilobytes stays in cache.
constexpr sf_count_t framesPerBlock = 16384;
// The analyses count samples in 32 bits.
constexpr std::uint64_t maxFrames = std::numeric_limits<std::uint32_t>::max();
// libsndfile refuses more itself; a bound here keeps the block small.
constexpr int maxChannels = 1024;
// The most frames one byte of a file can decode to: Opus at 6 kbit/s gives
// 64 frames of 48 kHz audio per byte. A header's frame count beyond this is
// damaged (or unknown, as in a stream) and does not size the storage.
constexpr std::uint64_t maxFramesPerByte = 64;

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Bytes in memory as libsndfile's virtual file.
struct MemoryFile {
    std::string_view bytes;
    sf_count_t position = 0;

    static sf_count_t length(void* self) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto& file = *static_cast<MemoryFile*>(self);
        const sf_count_t base = whence == SEEK_CUR ? file.position
                                : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                     : 0;
        file.position = std::clamp<sf_count_t>(base + offset, 0, static_cast<sf_count_t>(file.bytes.size()));
        return file.position;
    }
    static sf_count_t read(void* target, sf_count_t count, void* self) {
        auto& file = *static_cast<MemoryFile*>(self);
        const sf_count_t left = static_cast<sf_count_t>(file.bytes.size()) - file.position;
        const sf_count_t step = std::clamp<sf_count_t>(count, 0, left);
        if (step > 0) std::memcpy(target, file.bytes.data() + file.position, static_cast<std::size_t>(step));
        file.position += step;
        return step;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->position; }
};

bool decodesToFloat(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return true;
    default:
        return false;
    }
}

// Reads blocks of frames as Value (int or float) and hands the chosen
// channel of each, converted, to take(values, count). Returns the frames.
template <typename Value, typename Sample, typename Take>
std::uint32_t readBlocks(SNDFILE* file, const FrameLayout& layout, ChannelChoice channel, Take take) {
    std::vector<Value> block(static_cast<std::size_t>(framesPerBlock) * layout.channels);
    std::vector<Sample> values(static_cast<std::size_t>(framesPerBlock));
    std::uint64_t done = 0;
    for (;;) {
        sf_count_t got = 0;
        if constexpr (std::is_same_v<Value, float>)
            got = sf_readf_float(file, block.data(), framesPerBlock);
        else
            got = sf_readf_int(file, block.data(), framesPerBlock);
        if (got <= 0) break;
        if (done + static_cast<std::uint64_t>(got) > maxFrames)
            throw std::runtime_error(text::fill(_("the recording is longer than the program can analyse ({} samples)"),
                                                {std::to_string(maxFrames)}));
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
        const auto count = static_cast<std::size_t>(got);
        if constexpr (std::is_same_v<Sample, float>)
            convertToFloat(bytes, count, layout, channel, values.data());
        else
            convertTo16Bit(bytes, count, layout, channel, values.data());
        take(values.data(), count);
        done += count;
    }
    if (sf_error(file) != SF_ERR_NO_ERROR)
        throw std::runtime_error(text::fill(_("cannot decode the recording: {}"), {sf_strerror(file)}));
    return static_cast<std::uint32_t>(done);
}

// The frames the storage is sized for: the header's count unless it is
// more than the bytes can hold (a stream that does not know its length).
std::uint64_t expectedFrames(const SF_INFO& info, std::uint64_t fileBytes) {
    if (info.frames <= 0) return 0;
    return std::min({static_cast<std::uint64_t>(info.frames), maxFrames, fileBytes * maxFramesPerByte});
}

template <typename Value>
std::uint32_t readInto(SNDFILE* file, const SF_INFO& info, std::uint64_t fileBytes, const FrameLayout& layout,
                       const DecodeRequest& request, DecodedRecording& recording) {
    if (!request.fullPrecision) {
        recording.samples.reserve(static_cast<std::size_t>(expectedFrames(info, fileBytes)));
        return readBlocks<Value, std::int16_t>(file, layout, request.channel, [&](const std::int16_t* values, std::size_t count) {
            recording.samples.insert(recording.samples.end(), values, values + count);
        });
    }
    SignalCollector collector(recording.signal);
    SampleSink& sink = request.sink ? *request.sink : collector;
    sink.begin(recording.sampleRate, recording.channels, expectedFrames(info, fileBytes));
    return readBlocks<Value, float>(file, layout, request.channel,
                                    [&](const float* values, std::size_t count) { sink.take(values, count); });
}

DecodedRecording decode(SNDFILE* opened, const SF_INFO& info, std::uint64_t fileBytes, const DecodeRequest& request) {
    const SoundFile file(opened);
    if (info.channels < 1 || info.channels > maxChannels || info.samplerate < 1)
        throw std::runtime_error(text::fill(_("the recording's header cannot be used ({} channels, {} Hz)"),
                                            {std::to_string(info.channels), std::to_string(info.samplerate)}));
    requireChannel(request.channel, info.channels);
    DecodedRecording recording;
    recording.sampleRate = static_cast<std::uint32_t>(info.samplerate);
    recording.channels = static_cast<std::uint16_t>(info.channels);
    const bool floating = decodesToFloat(info.format);
    const FrameLayout layout{
        SampleEncoding{floating ? SampleEncoding::Kind::floatingPoint : SampleEncoding::Kind::integer, 4},
        static_cast<std::size_t>(info.channels)};
    if (floating) {
        // Floats as the file holds them: full scale is 1, not normalised again.
        sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        recording.sampleCount = readInto<float>(file.get(), info, fileBytes, layout, request, recording);
    } else {
        recording.sampleCount = readInto<int>(file.get(), info, fileBytes, layout, request, recording);
    }
    return recording;
}

[[noreturn]] void failToOpen() {
    throw UnknownFormat(sf_strerror(nullptr));
}

} // namespace

DecodedRecording decodeSoundFile(const std::string& path, const DecodeRequest& request) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) failToOpen();
    std::error_code unknown;
    const std::uintmax_t bytes = std::filesystem::file_size(path, unknown);
    return decode(file, info, unknown ? 0 : bytes, request);
}

DecodedRecording decodeSoundBytes(std::string_view bytes, const DecodeRequest& request) {
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{&MemoryFile::length, &MemoryFile::seek, &MemoryFile::read, &MemoryFile::write, &MemoryFile::tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) failToOpen();
    return decode(file, info, bytes.size(), request);
}
