#include <gtest/gtest.h>

#include <stdexcept>

#include "support/TempDir.h"
#include "support/WaveBytes.h"
#include "wave/WaveFile.h"

using namespace wavebytes;

namespace {

// A signal that 8-bit samples can carry exactly: multiples of 256.
std::vector<std::int16_t> referenceSignal(std::size_t count) {
    std::vector<std::int16_t> signal(count);
    for (std::size_t i = 0; i < count; ++i) signal[i] = static_cast<std::int16_t>((static_cast<int>(i * 37 % 256) - 128) * 256);
    return signal;
}

std::string eightBit(const std::vector<std::int16_t>& signal) {
    std::string bytes;
    for (std::int16_t s : signal) bytes += static_cast<char>(s / 256 + 128);
    return bytes;
}

// Each sample widened with low bytes that must not reach the 16-bit value.
std::string widened(const std::vector<std::int16_t>& signal, int lowBytes) {
    std::string bytes;
    for (std::int16_t s : signal) bytes += std::string(static_cast<std::size_t>(lowBytes), '\x5A') + le16(static_cast<std::uint16_t>(s));
    return bytes;
}

// Frames of channels samples whose first channel is the signal.
std::string interleaved(const std::vector<std::int16_t>& signal, int channels) {
    std::string bytes;
    for (std::int16_t s : signal) {
        bytes += le16(static_cast<std::uint16_t>(s));
        for (int c = 1; c < channels; ++c) bytes += le16(static_cast<std::uint16_t>(-s - c));
    }
    return bytes;
}

const std::vector<std::int16_t> mono = {0, 1, -1, 32767, -32768, 1234};
const std::vector<std::int16_t> signal = referenceSignal(1001);

std::vector<std::int16_t> firstOfPairs(std::size_t pairs) {
    std::vector<std::int16_t> left(pairs);
    for (std::size_t i = 0; i < pairs; ++i) left[i] = static_cast<std::int16_t>(i * 3);
    return left;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::int16_t> expected;
    std::string expectedOutput = "";
};

std::vector<ReadCase> readCases() {
    const std::string fmt16 = chunk("fmt ", formatFields(1, 1, 44100, 16));
    const std::string data = chunk("data", pcm16(mono));
    return {
        {"Mono", pcmFile(1, 44100, 16, pcm16(mono)), mono},
        {"StereoOf4000Bytes", pcmFile(2, 44100, 16, interleaved(firstOfPairs(1000), 2)), firstOfPairs(1000)},
        {"EighteenByteFormatChunk", riff(chunk("fmt ", formatFields(1, 1, 44100, 16) + le16(0)) + data), mono},
        {"JunkAndListChunks",
         riff(chunk("JUNK", std::string(27, 'j')) + fmt16 + chunk("LIST", "INFOISFT" + le32(4) + "tool") + data), mono},
        {"DataLettersInsideList",
         riff(fmt16 + chunk("LIST", "INFOdata" + le32(4) + pcm16({7, 8})) + data), {7, 8}},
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
    };
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class WaveReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(WaveReadTest, GivesTheFirstChannelAs16BitValues) {
    const TempDir dir;
    const std::string path = dir.write("in.wav", GetParam().bytes);
    WaveFile wave;
    testing::internal::CaptureStdout();
    wave.load(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().expectedOutput);
    EXPECT_EQ(wave.sampleCount, GetParam().expected.size());
    EXPECT_EQ(wave.samples, GetParam().expected);
    EXPECT_EQ(wave.sampleRate, 44100u);
    EXPECT_STREQ(wave.chunkId, "WAVE");
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaveReadTest, testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveFile, StoresTheHeaderFields) {
    const TempDir dir;
    const std::string path = dir.write("in.wav", pcmFile(2, 48000, 16, interleaved(firstOfPairs(1000), 2)));
    WaveFile wave;
    wave.load(path);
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
    EXPECT_STREQ(wave.chunkId, "");
}

// A damaged header that claims nearly 4 GB must cost only what the file holds.
TEST(WaveFile, SizesTheStorageByTheFileNotByTheHeader) {
    const TempDir dir;
    const std::string bytes = riff(chunk("fmt ", formatFields(1, 1, 44100, 16)) + "data" + le32(0xFFFFFFF0u) +
                                   pcm16(std::vector<std::int16_t>(28, 3)));
    ASSERT_EQ(bytes.size(), 100u);
    const std::string path = dir.write("huge.wav", bytes);
    WaveFile wave;
    wave.load(path);
    EXPECT_EQ(wave.dataSize, 0xFFFFFFF0u);
    EXPECT_EQ(wave.sampleCount, 28u);
    EXPECT_LE(wave.samples.capacity(), 28u);
}

struct FailureCase {
    const char* name;
    std::string bytes;
    bool fileExists; // false: the path names no file at all
    const char* message;
    std::string expectedOutput = "";
};

std::vector<FailureCase> failureCases() {
    const std::string fmt16 = chunk("fmt ", formatFields(1, 1, 44100, 16));
    const std::string data = chunk("data", pcm16(mono));
    return {
        {"MissingFile", "", false, "Soubor se vstupní nahrávkou se nepodarilo otevrit"},
        {"EmptyFile", "", true, "Nejedna se o soubor WAVE", "Error: RIFF\n"},
        {"AviForm", riff(fmt16 + data, "AVI "), true, "Nejedna se o soubor WAVE"},
        {"FloatFormat", riff(chunk("fmt ", formatFields(3, 1, 44100, 32)) + data), true,
         "Soubor WAVE musi byt nekomprimovany"},
        {"ExtensibleFloat", riff(chunk("fmt ", formatFields(0xFFFE, 1, 44100, 32) + extensibleTail(3, 32)) + data),
         true, "Soubor WAVE musi byt nekomprimovany"},
        {"NoFormatChunk", riff(data), true, "V souboru WAVE chybi blok fmt"},
        {"NoDataChunk", riff(fmt16 + chunk("LIST", "INFO")), true, "V souboru WAVE chybi blok data"},
        {"EndsInsideFormatFields", riff("fmt " + le32(16) + le16(1) + le16(1)), true, "Soubor WAVE je neuplny"},
        {"EndsInsideDataSize", riff(fmt16 + "data" + le16(4)), true, "Soubor WAVE je neuplny"},
        {"TwelveBitSamples", pcmFile(1, 44100, 12, pcm16(mono)), true,
         "Soubor WAVE musi mit vzorky o 8, 16, 24 nebo 32 bitech"},
    };
}

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WaveFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(WaveFailureTest, ThrowsItsText) {
    const TempDir dir;
    const std::string path = GetParam().fileExists ? dir.write("in.wav", GetParam().bytes) : dir.file("missing.wav");
    WaveFile wave;
    testing::internal::CaptureStdout();
    try {
        wave.load(path);
        ADD_FAILURE() << "load did not fail";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), GetParam().message);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().expectedOutput);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveFailureTest, testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
