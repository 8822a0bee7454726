#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "wave/AudioSignal.h"
#include "wave/SampleConversion.h"

// Thrown when a WAVE file's samples are encoded in a way this reader does
// not decode (compressed formats, unusual widths); other readers may.
struct UnsupportedEncoding : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One loaded recording: the header fields of a RIFF/WAVE file and the signal
// that the analysis reads, as 16-bit values of the first channel.
struct WaveFile {
    char chunkId[5] = {};            // last RIFF identifier read: "RIFF", then "WAVE"
    std::uint32_t riffSize = 0;      // size field after "RIFF", stored only
    std::uint32_t formatChunkSize = 0; // size field after "fmt ", stored only
    std::int16_t audioFormat = 0;    // 1 = PCM, 3 = IEEE float, -2 (0xFFFE) = extensible
    std::int16_t channels = 0;       // channels interleaved in each sample frame
    std::uint32_t sampleRate = 0;    // samples per second of one channel
    std::uint32_t byteRate = 0;      // bytes per second, stored only
    std::int16_t blockAlign = 0;     // bytes per sample frame, stored only
    std::int16_t bitsPerSample = 0;  // width of one sample: 1 to 32 (PCM), 32 or 64 (float)
    std::uint32_t dataSize = 0;      // size field after "data", in bytes
    std::vector<std::int16_t> samples; // the signal, first channel, 16-bit values
    std::uint32_t sampleCount = 0;   // number of values in samples

    WaveFile() = default;
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Reads and checks the file at path. Throws std::runtime_error with a
    // Czech text when the file cannot be used; writes "Error: RIFF" to
    // standard output (and goes on) when the file does not start with RIFF.
    void load(std::string path);
    // The same, with the "Error: RIFF" warning going to warnings, and the
    // 16-bit values of the chosen channel (or of the mix of all).
    void load(const std::string& path, std::ostream& warnings, ChannelChoice channel = {});
    // Reads a recording held in memory, as load reads a file.
    void loadBytes(std::string_view bytes, std::ostream& warnings, ChannelChoice channel = {});
    // Reads a recording held in memory at full precision into sink, block
    // by block; the header fields and sampleCount are filled as by load,
    // samples stays empty.
    void loadSignalBytes(std::string_view bytes, std::ostream& warnings, ChannelChoice channel, SampleSink& sink);
    // The same from the file at path.
    void loadSignal(const std::string& path, std::ostream& warnings, ChannelChoice channel, SampleSink& sink);

private:
    FrameLayout readHeader(class ByteReader& reader, std::ostream& warnings, ChannelChoice channel);
    void read(class ByteSource& source, std::ostream& warnings, ChannelChoice channel);
    void readSignal(class ByteSource& source, std::ostream& warnings, ChannelChoice channel, SampleSink& sink);
};
