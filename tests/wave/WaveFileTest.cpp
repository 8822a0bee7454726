/*
 * Tests how WaveFile reads recordings, from a file and from memory. Tables of named cases hold the
 * bytes of a small WAVE file along with the samples, printed text or exception message they must
 * give, and parameterised tests run each case. The helpers at the top encode one known signal in
 * several sample widths and channel layouts, so different files can be checked against the same
 * expected values. Single tests cover the header fields, storage size, read errors and recordings
 * beyond 4 GB.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/TempDir.h"
#include "support/WaveBytes.h"
#include "wave/WaveFile.h"

using namespace wavebytes;

namespace {

// A signal that 8-bit samples can carry exactly: multiples of 256.
std::vector<std::int16_t> referenceSignal(std::size_t count) {
    std::vector<std::int16_t> signal(count);
    // 37 is odd, so 256 consecutive samples pass through all 256 levels from -32768 to 32512. The
    // first two are -32768 and (37 - 128) * 256 = -23296.
    for (std::size_t i = 0; i < count; ++i) signal[i] = static_cast<std::int16_t>((static_cast<int>(i * 37 % 256) - 128) * 256);
    return signal;
}

std::string eightBit(const std::vector<std::int16_t>& signal) {
    std::string bytes;
    // 8-bit WAVE samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128 and
    // 32512 becomes 255.
    for (std::int16_t s : signal) bytes += static_cast<char>(s / 256 + 128);
    return bytes;
}

// Each sample widened with low bytes that must not reach the 16-bit value.
std::string widened(const std::vector<std::int16_t>& signal, int lowBytes) {
    std::string bytes;
    // In little-endian order the extra bytes come first, which leaves the sample in the top 16
    // bits.
    for (std::int16_t s : signal) bytes += std::string(static_cast<std::size_t>(lowBytes), '\x5A') + le16(static_cast<std::uint16_t>(s));
    return bytes;
}

// Frames of channels samples whose first channel is the signal.
std::string interleaved(const std::vector<std::int16_t>& signal, int channels) {
    std::string bytes;
    for (std::int16_t s : signal) {
        bytes += le16(static_cast<std::uint16_t>(s));
        // The other channels differ from the first, so reading the wrong one shows up: a 5 in the
        // first channel is followed by -6 in the second and -7 in the third.
        for (int c = 1; c < channels; ++c) bytes += le16(static_cast<std::uint16_t>(-s - c));
    }
    return bytes;
}

// Zero, the smallest steps either way and both ends of the 16-bit range.
const std::vector<std::int16_t> mono = {0, 1, -1, 32767, -32768, 1234};

// IEEE float samples: 32-bit (4 bytes) or 64-bit (8 bytes), little-endian.
std::string floats(const std::vector<double>& values, int bytesEach) {
    std::string bytes;
    for (double value : values) {
        // The value is narrowed to float before its bits are taken, so the 4-byte form holds a
        // real 32-bit float in the low half of raw. The loop then writes the lowest byte first.
        std::uint64_t raw = bytesEach == 4 ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                                           : std::bit_cast<std::uint64_t>(value);
        for (int b = 0; b < bytesEach; ++b, raw >>= 8) bytes += static_cast<char>(raw & 0xFF);
    }
    return bytes;
}

// A 16-bit signal as a float file would hold it: x = s / 32768.
std::vector<double> asFloats(const std::vector<std::int16_t>& signal) {
    std::vector<double> values;
    // Dividing by a power of two is exact, and 16 bits fit the precision of a float, so even the
    // 32-bit form loses nothing.
    for (std::int16_t s : signal) values.push_back(s / 32768.0);
    return values;
}

std::string formatChunk(std::uint16_t format, std::uint16_t channels, std::uint16_t bits) {
    return chunk("fmt ", formatFields(format, channels, 44100, bits));
}
// The odd count makes the 8-bit and 24-bit data chunks odd in length too, so those files end with
// a pad byte.
const std::vector<std::int16_t> signal = referenceSignal(1001);

std::vector<std::int16_t> firstOfPairs(std::size_t pairs) {
    std::vector<std::int16_t> left(pairs);
    // Stays well within 16 bits for the 1000 pairs used here, where the last value is 2997.
    for (std::size_t i = 0; i < pairs; ++i) left[i] = static_cast<std::int16_t>(i * 3);
    return left;
}

// expectedOutput is the warning text the read must produce; the empty default demands a silent
// read.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::int16_t> expected;
    std::string expectedOutput = "";
};

// The cases that must load. They all use 44100 Hz, because the test checks that rate for each of
// them.
std::vector<ReadCase> readCases() {
    const std::string fmt16 = chunk("fmt ", formatFields(1, 1, 44100, 16));
    const std::string data = chunk("data", pcm16(mono));
    // Some expected values need a word. DataLettersInsideList would give 7 and 8 if the reader
    // merely searched for the identifier. StereoWithOddValue ends in half a frame, which is
    // dropped. DataShorterThanItsSize claims 400 bytes but holds 12 and a stray one, hence six
    // samples. In FloatLimitsAndNaN, 1.5 and -2.0 are clamped to the 16-bit limits, NaN becomes 0,
    // and -0.00001 is about -0.33 in 16-bit units, which also gives 0.
    return {
        {"Mono", pcmFile(1, 44100, 16, pcm16(mono)), mono},
        {"StereoOf4000Bytes", pcmFile(2, 44100, 16, interleaved(firstOfPairs(1000), 2)), firstOfPairs(1000)},
        {"EighteenByteFormatChunk", riff(chunk("fmt ", formatFields(1, 1, 44100, 16) + le16(0)) + data), mono},
        {"JunkAndListChunks",
         riff(chunk("JUNK", std::string(27, 'j')) + fmt16 + chunk("LIST", "INFOISFT" + le32(4) + "tool") + data), mono},
        // Chunks are walked by their sizes: the letters of an identifier
        // inside a comment are not the chunk.
        {"DataLettersInsideList",
         riff(fmt16 + chunk("LIST", "INFOICMT" + le32(12) + "data" + le32(4) + pcm16({7, 8})) + data), mono},
        {"FmtLettersInsideJunk", riff(chunk("JUNK", "fmt " + le32(16) + "xxxx") + fmt16 + data), mono},
        {"OddChunkWithPadByte", riff(fmt16 + chunk("note", "abc") + data), mono},
        // Damaged headers fall back to searching for the identifier.
        {"OddChunkWithoutPadByte", riff(fmt16 + "note" + le32(3) + "abc" + data), mono},
        {"ChunkSizePastTheEnd", riff(fmt16 + "LIST" + le32(0xFFFFFF00u) + "INFO" + data), mono},
        {"ChunkSizeTooSmall", riff(fmt16 + "LIST" + le32(2) + "INFOISFT" + le32(4) + "tool" + data), mono},
        {"FormatSizeTooSmall", riff("fmt " + le32(2) + formatFields(1, 1, 44100, 16) + data), mono},
        {"Rifx", riff(fmt16 + data, "WAVE", "RIFX"), mono, "Error: RIFF\n"},
        {"ExtensiblePcm",
         riff(chunk("fmt ", formatFields(0xFFFE, 1, 44100, 16) + extensibleTail(1, 16)) + data), mono},
        {"EightBitOf1001Bytes", pcmFile(1, 44100, 8, eightBit(signal)), signal},
        {"TwentyFourBit", pcmFile(1, 44100, 24, widened(signal, 1)), signal},
        {"ThirtyTwoBit", pcmFile(1, 44100, 32, widened(signal, 2)), signal},
        {"FourChannels", pcmFile(4, 44100, 16, interleaved(signal, 4)), signal},
        {"StereoWithOddValue", pcmFile(2, 44100, 16, interleaved({5, 6}, 2) + le16(9)), {5, 6}},
        {"DataShorterThanItsSize",
         riff(fmt16 + "data" + le32(400) + pcm16(mono) + "x"), mono},
        // Floating point and odd widths give the 16-bit signal they were made from.
        {"Float32", riff(formatChunk(3, 1, 32) + chunk("data", floats(asFloats(signal), 4))), signal},
        {"Float64", riff(formatChunk(3, 1, 64) + chunk("data", floats(asFloats(mono), 8))), mono},
        {"Float32Stereo", riff(formatChunk(3, 2, 32) + chunk("fact", le32(2)) +
                               chunk("data", floats({0.5, -1.0, -0.25, 1.0}, 4))), {16384, -8192}},
        {"ExtensibleFloat64",
         riff(chunk("fmt ", formatFields(0xFFFE, 2, 44100, 64) + extensibleTail(3, 64)) +
              chunk("data", floats({0.5, 0.0, -0.5, 0.0}, 8))), {16384, -16384}},
        {"FloatLimitsAndNaN",
         riff(formatChunk(3, 1, 32) + chunk("data", floats({1.5, -2.0, std::nan(""), 32767.4 / 32768, -0.00001}, 4))),
         {32767, -32768, 0, 32767, 0}},
        {"TwelveBit", pcmFile(1, 44100, 12, pcm16(signal)), signal},
        {"TwelveBitFourChannels", pcmFile(4, 44100, 12, interleaved(signal, 4)), signal},
        {"TwentyBit", riff(formatChunk(1, 1, 20) + chunk("data", widened(signal, 1))), signal},
        // A damaged blockAlign does not change how standard widths are read.
        {"WrongBlockAlign", riff(chunk("fmt ", le16(1) + le16(2) + le32(44100) + le32(0) + le16(3) + le16(16)) +
                                 chunk("data", interleaved(mono, 2))), mono},
    };
}

// GoogleTest picks this up to print a parameter, so a failure shows the case's name instead of a
// dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class WaveReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(WaveReadTest, GivesTheFirstChannelAs16BitValues) {
    const TempDir dir;
    const std::string path = dir.write("in.wav", GetParam().bytes);
    WaveFile wave;
    // Capturing has to start before the load, since the warning is expected on standard output.
    testing::internal::CaptureStdout();
    wave.load(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().expectedOutput);
    EXPECT_EQ(wave.sampleCount, GetParam().expected.size());
    EXPECT_EQ(wave.samples, GetParam().expected);
    EXPECT_EQ(wave.sampleRate, 44100u);
    // chunkId holds the form after the RIFF size, not the leading RIFF or RIFX.
    EXPECT_STREQ(wave.chunkId, "WAVE");
}

// The case names become part of the test names, so they must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Layouts, WaveReadTest, testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A chosen channel or the mix of all, as 16-bit values and at full
// precision (16-bit units, low bits kept).
struct ChannelCase {
    const char* name;
    std::string bytes;
    // Channels are counted from 1: ChannelChoice{2} is the right channel of a stereo file.
    ChannelChoice channel;
    std::vector<std::int16_t> values;
    std::vector<float> signal;
};

void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class WaveChannelTest : public testing::TestWithParam<ChannelCase> {};

// Reads the same bytes along both paths. loadBytes stores 16-bit values in the WaveFile, while
// loadSignalBytes hands the full-precision samples to the collector and leaves the WaveFile's own
// samples empty, though it still sets sampleCount.
TEST_P(WaveChannelTest, GivesTheChosenChannel) {
    const ChannelCase& c = GetParam();
    std::ostringstream warnings;
    WaveFile wave;
    wave.loadBytes(c.bytes, warnings, c.channel);
    EXPECT_EQ(wave.samples, c.values);
    WaveFile header;
    AudioSignal signal;
    SignalCollector collector(signal);
    header.loadSignalBytes(c.bytes, warnings, c.channel, collector);
    EXPECT_EQ(signal.samples, c.signal);
    EXPECT_TRUE(header.samples.empty());
    EXPECT_EQ(header.sampleCount, c.signal.size());
    EXPECT_EQ(signal.sampleRate, 44100u);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, WaveChannelTest,
    testing::Values(
        ChannelCase{"SecondOfStereo", pcmFile(2, 44100, 16, pcm16({1, -10, 2, 20, 3, 31})), ChannelChoice{2},
                    {-10, 20, 31}, {-10, 20, 31}},
        ChannelCase{"MixOfStereo", pcmFile(2, 44100, 16, pcm16({1, -10, 2, 20, 3, 32, -32768, -32768})),
                    ChannelChoice::mix(), {-5, 11, 18, -32768}, {-4.5f, 11, 17.5f, -32768}},
        ChannelCase{"MixOfMonoIsTheChannel", pcmFile(1, 44100, 16, pcm16({5, -6})), ChannelChoice::mix(), {5, -6},
                    {5, -6}},
        ChannelCase{"ThirdOfFourTwentyFourBit",
                    pcmFile(4, 44100, 24, std::string("\x80\x00\x00" "\x00\x00\x00" "\x40\x01\x00" "\x00\x00\x00", 12) +
                                              std::string("\x00\x00\x00" "\x00\x00\x00" "\xC0\xFE\xFF" "\x00\x00\x00", 12)),
                    ChannelChoice{3}, {1, -2}, {1.25f, -1.25f}},
        ChannelCase{"EightBitFullPrecision", pcmFile(1, 44100, 8, std::string("\x80\x81\x7F", 3)), ChannelChoice{1},
                    {0, 256, -256}, {0, 256, -256}},
        ChannelCase{"FloatBeyondFullScale", riff(formatChunk(3, 1, 32) + chunk("data", floats({0.25, 2.0, -3.0}, 4))),
                    ChannelChoice{1}, {8192, 32767, -32768}, {8192, 32768, -32768}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveFile, ChannelBeyondTheFileIsRefused) {
    std::ostringstream warnings;
    WaveFile wave;
    // The file has two channels, so 3 is the first choice out of range.
    EXPECT_THROW(wave.loadBytes(pcmFile(2, 44100, 16, pcm16({1, 2})), warnings, ChannelChoice{3}), std::runtime_error);
}

TEST(WaveFile, StoresTheHeaderFields) {
    const TempDir dir;
    const std::string path = dir.write("in.wav", pcmFile(2, 48000, 16, interleaved(firstOfPairs(1000), 2)));
    WaveFile wave;
    wave.load(path);
    // The form, the format chunk with its 8-byte header, the data chunk's header, and 1000 frames
    // of two 2-byte samples.
    EXPECT_EQ(wave.riffSize, 4u + 24u + 8u + 4000u);
    EXPECT_EQ(wave.formatChunkSize, 16u);
    EXPECT_EQ(wave.audioFormat, 1);
    EXPECT_EQ(wave.channels, 2);
    EXPECT_EQ(wave.sampleRate, 48000u);
    EXPECT_EQ(wave.byteRate, 192000u);
    EXPECT_EQ(wave.blockAlign, 4);
    EXPECT_EQ(wave.bitsPerSample, 16);
    EXPECT_EQ(wave.dataSize, 4000u);
    EXPECT_EQ(wave.sampleCount, 1000u);
}

TEST(WaveFile, IsEmptyAfterConstruction) {
    const WaveFile wave;
    EXPECT_EQ(wave.sampleCount, 0u);
    EXPECT_EQ(wave.sampleRate, 0u);
    EXPECT_EQ(wave.dataSize, 0u);
    EXPECT_TRUE(wave.samples.empty());
    // The identifier must already be a terminated empty string, not uninitialised characters.
    EXPECT_STREQ(wave.chunkId, "");
}

// A damaged header that claims nearly 4 GB must cost only what the file holds.
TEST(WaveFile, SizesTheStorageByTheFileNotByTheHeader) {
    const TempDir dir;
    const std::string bytes = riff(chunk("fmt ", formatFields(1, 1, 44100, 16)) + "data" + le32(0xFFFFFFF0u) +
                                   pcm16(std::vector<std::int16_t>(28, 3)));
    // 12 bytes of RIFF header, 24 of format chunk, 8 of data header and 28 samples of 2 bytes. The
    // check makes sure the file really is that small.
    ASSERT_EQ(bytes.size(), 100u);
    const std::string path = dir.write("huge.wav", bytes);
    WaveFile wave;
    wave.load(path);
    // The field keeps the size the header claims; only sampleCount and the storage follow the
    // file.
    EXPECT_EQ(wave.dataSize, 0xFFFFFFF0u);
    EXPECT_EQ(wave.sampleCount, 28u);
    // Checks capacity rather than size, because a large reservation that was shrunk only in size
    // would still show here.
    EXPECT_LE(wave.samples.capacity(), 28u);
}

// message is compared with the whole exception text, and expectedOutput with what was printed
// before the throw.
struct FailureCase {
    const char* name;
    std::string bytes;
    bool fileExists; // false: the path names no file at all
    const char* message;
    std::string expectedOutput = "";
};

// The cases that must be refused. AviForm is a well-formed RIFF file of another form, and
// ExtensibleUnknownGuid has an extension of the right length whose identifier matches no known
// format. EndsInsideFormatFields promises 16 bytes of fields but stops after 4, and
// EndsInsideDataSize stops after two of the four size bytes. An empty file also prints the RIFF
// warning before it fails.
std::vector<FailureCase> failureCases() {
    const std::string fmt16 = chunk("fmt ", formatFields(1, 1, 44100, 16));
    const std::string data = chunk("data", pcm16(mono));
    return {
        {"MissingFile", "", false, "Soubor se vstupní nahrávkou se nepodarilo otevrit"},
        {"EmptyFile", "", true, "Nejedna se o soubor WAVE", "Error: RIFF\n"},
        {"AviForm", riff(fmt16 + data, "AVI "), true, "Nejedna se o soubor WAVE"},
        {"UnknownCompression", riff(formatChunk(0x1234, 1, 16) + data), true, "Soubor WAVE musi byt nekomprimovany"},
        {"ExtensibleUnknownGuid",
         riff(chunk("fmt ", formatFields(0xFFFE, 1, 44100, 16) + le16(22) + le16(16) + le32(0) + std::string(16, 'g')) +
              data),
         true, "Soubor WAVE musi byt nekomprimovany"},
        {"ALaw", riff(formatChunk(6, 1, 8) + data), true,
         "Soubor WAVE je komprimovany ve formatu A-law; program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech"},
        {"MuLaw", riff(formatChunk(7, 1, 8) + data), true,
         "Soubor WAVE je komprimovany ve formatu mu-law; program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech"},
        {"Mp3", riff(formatChunk(0x55, 1, 0) + data), true,
         "Soubor WAVE je komprimovany ve formatu MP3; program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech"},
        {"SixtyFourBitIntegers", pcmFile(1, 44100, 64, pcm16(mono)), true,
         "Soubor WAVE ma vzorky PCM o 64 bitech; program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech"},
        {"ZeroBitIntegers", pcmFile(1, 44100, 0, pcm16(mono)), true,
         "Soubor WAVE ma vzorky PCM o 0 bitech; program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech"},
        {"SixteenBitFloat", riff(formatChunk(3, 1, 16) + data), true,
         "Soubor WAVE ma vzorky IEEE float o 16 bitech; program cte PCM o 1 az 32 bitech a IEEE float o 32 nebo 64 bitech"},
        {"NoFormatChunk", riff(data), true, "V souboru WAVE chybi blok fmt"},
        {"NoDataChunk", riff(fmt16 + chunk("LIST", "INFO")), true, "V souboru WAVE chybi blok data"},
        {"EndsInsideFormatFields", riff("fmt " + le32(16) + le16(1) + le16(1)), true, "Soubor WAVE je neuplny"},
        {"EndsInsideDataSize", riff(fmt16 + "data" + le16(4)), true, "Soubor WAVE je neuplny"},
    };
}

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WaveFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(WaveFailureTest, ThrowsItsText) {
    const TempDir dir;
    // file() only builds the path and creates nothing, so the missing case really names no file.
    const std::string path = GetParam().fileExists ? dir.write("in.wav", GetParam().bytes) : dir.file("missing.wav");
    WaveFile wave;
    testing::internal::CaptureStdout();
    try {
        wave.load(path);
        // Records the failure without leaving the test, so the captured output is still collected
        // below.
        ADD_FAILURE() << "load did not fail";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), GetParam().message);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().expectedOutput);
}

// A read error is no end of file: the recording is refused, not shortened.
TEST(WaveFile, ReadErrorIsReported) {
    const TempDir dir;
    WaveFile wave;
    try {
        // On Linux a folder can be opened for reading but the read itself fails, which gives a
        // real read error without special hardware.
        wave.load(dir.path().string());
        ADD_FAILURE() << "a folder loaded";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Soubor WAVE se nepodarilo precist (chyba pri cteni)");
    }
}

// Data beyond 4 GB cannot be sized by a 32-bit header: refused, not cut. The
// file is sparse, so the test writes only its header.
TEST(WaveFile, DataBeyondFourGigabytesIsRefused) {
    const TempDir dir;
    // The data header is appended after riff() has computed its size, so the RIFF size covers only
    // the form and the format chunk.
    const std::string path = dir.write("long.wav", riff(chunk("fmt ", formatFields(1, 1, 44100, 16))) + "data" + le32(0xFFFFFFFFu));
    // Grows the file to 4.5 GiB. Less than 50 bytes of that are header, so the data after it is
    // longer than any 32-bit size can state.
    std::filesystem::resize_file(path, 0x120000000ull);
    WaveFile wave;
    try {
        wave.load(path);
        ADD_FAILURE() << "a recording beyond 4 GB loaded";
    } catch (const std::runtime_error& failure) {
        // Only this part of the message is fixed by the test; the full text is printed when it is
        // missing.
        EXPECT_NE(std::string(failure.what()).find("delsi nez 4 GB"), std::string::npos) << failure.what();
    }
    // A refused recording must not leave a partial signal behind.
    EXPECT_TRUE(wave.samples.empty());
}

// A recording in memory reads exactly as the same bytes in a file.
TEST(WaveFile, BytesInMemoryReadAsTheFile) {
    for (const ReadCase& c : readCases()) {
        WaveFile wave;
        std::ostringstream warnings;
        // Warnings go to the given stream here, and must be the same text that load prints to
        // standard output.
        wave.loadBytes(c.bytes, warnings);
        // One test runs the whole table, so the name is added to tell which case failed.
        EXPECT_EQ(wave.samples, c.expected) << c.name;
        EXPECT_EQ(warnings.str(), c.expectedOutput) << c.name;
    }
}

// Gives each failure its own test, such as Files/WaveFailureTest.ThrowsItsText/EmptyFile, which
// can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Files, WaveFailureTest, testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
