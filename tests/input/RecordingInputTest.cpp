// Recordings in every format the command reads, made at test time with
// libsndfile: each gives the notes of the same music as a WAVE file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <thread>

#include <sndfile.h>
#include <sys/stat.h>

#include "core/Transcription.h"
#include "input/RecordingInput.h"
#include "input/SoundFileDecoder.h"
#include "support/TempDir.h"
#include "support/WaveBytes.h"
#include "tools/Synth.h"

namespace {

constexpr int rate = 24000; // one that every codec here takes (Opus included)

// A chord, then a melody note: A3 + C#4 + E4, then A4, at full scale 1.
std::vector<float> chord(double peak = 0.5) {
    std::vector<double> mix(static_cast<std::size_t>(2.6 * rate), 0.0);
    addNotes(mix, {{220, 0.2, 1.0, 1.0}, {277.18, 0.2, 1.0, 1.0}, {329.63, 0.2, 1.0, 1.0}, {440, 1.4, 0.9, 1.5}},
             Timbre{{1.0, 0.3, 0.1}, 2.0}, rate);
    double loudest = 0.0;
    for (double value : mix) loudest = std::max(loudest, std::fabs(value));
    std::vector<float> samples;
    for (double value : mix) samples.push_back(static_cast<float>(value * peak / loudest));
    return samples;
}

// Frames of channels samples; the music in channel musicChannel (0-based), silence elsewhere.
std::vector<float> inChannel(const std::vector<float>& music, int channels, int musicChannel) {
    std::vector<float> frames(music.size() * static_cast<std::size_t>(channels), 0.0f);
    for (std::size_t i = 0; i < music.size(); ++i) frames[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(musicChannel)] = music[i];
    return frames;
}

// Writes interleaved frames with libsndfile; false when this libsndfile
// cannot write the format. Floats go in as 16-bit values, so that every
// lossless format holds exactly the values of the 16-bit WAVE file (the
// codecs of libsndfile scale floats differently), except where
// fullPrecision keeps them for a wider format.
bool writeSound(const std::string& path, int format, const std::vector<float>& frames, int channels = 1,
                bool fullPrecision = false) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frameCount = static_cast<sf_count_t>(frames.size() / static_cast<std::size_t>(channels));
    bool written = false;
    if (fullPrecision) {
        written = sf_writef_float(file, frames.data(), frameCount) == frameCount;
    } else {
        std::vector<short> values;
        for (float x : frames) values.push_back(static_cast<short>(std::lround(std::clamp(x * 32768.0f, -32768.0f, 32767.0f))));
        written = sf_writef_short(file, values.data(), frameCount) == frameCount;
    }
    return sf_close(file) == 0 && written;
}

struct KeyOnset {
    int key;
    double start;
};

std::vector<KeyOnset> notesOf(const std::string& path, const InputRequest& request, AnalysisMethod method) {
    LoadedRecording recording;
    loadRecording(path, request, recording);
    TranscriptionSettings settings;
    settings.minFrequency = 100;
    settings.maxFrequency = 1000;
    settings.method = method;
    const Transcription transcription =
        request.fullPrecision ? transcribe(recording.signal, settings) : transcribe(recording.wave, settings);
    std::vector<KeyOnset> notes;
    for (const TranscribedNote& note : transcription.notes) notes.push_back({note.key, note.startSeconds});
    // By key: the notes of a chord may begin a few milliseconds apart, in
    // either order.
    std::stable_sort(notes.begin(), notes.end(), [](const KeyOnset& a, const KeyOnset& b) { return a.key < b.key; });
    return notes;
}

// The same keys, each starting within 30 ms of its counterpart.
void expectSameNotes(const std::vector<KeyOnset>& actual, const std::vector<KeyOnset>& expected, const std::string& name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].key, expected[i].key) << name << " note " << i;
        EXPECT_NEAR(actual[i].start, expected[i].start, 0.03) << name << " note " << i;
    }
}

const InputRequest enhanced{ChannelChoice::mix(), true};
const InputRequest classic{ChannelChoice{}, false};

struct FormatCase {
    const char* name;
    const char* file;
    int format;
    bool lossless; // the 16-bit values equal those of the 16-bit WAVE
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatTest : public testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override {
        wave = dir.file("chord.wav");
        ASSERT_TRUE(writeSound(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, chord()));
        path = dir.file(GetParam().file);
        if (!writeSound(path, GetParam().format, chord())) GTEST_SKIP() << "this libsndfile cannot write " << GetParam().name;
    }
    TempDir dir;
    std::string wave, path;
};

TEST_P(FormatTest, GivesTheNotesOfTheWaveFile) {
    const std::vector<KeyOnset> expected = notesOf(wave, enhanced, AnalysisMethod::enhanced);
    ASSERT_EQ(expected.size(), 4u);
    expectSameNotes(notesOf(path, enhanced, AnalysisMethod::enhanced), expected, GetParam().name);
    if (!GetParam().lossless) return;
    LoadedRecording original, other;
    loadRecording(wave, classic, original);
    loadRecording(path, classic, other);
    EXPECT_EQ(other.wave.samples, original.wave.samples);
    EXPECT_EQ(other.wave.sampleRate, static_cast<std::uint32_t>(rate));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    testing::Values(FormatCase{"Flac", "chord.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
                    FormatCase{"Flac24", "chord24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true},
                    FormatCase{"Aiff", "chord.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
                    FormatCase{"W64", "chord.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, true},
                    FormatCase{"Rf64", "chord.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, true},
                    FormatCase{"Caf", "chord.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, true},
                    FormatCase{"ALawWave", "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, false},
                    FormatCase{"MuLawWave", "ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, false},
                    FormatCase{"OggVorbis", "chord.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
                    FormatCase{"Opus", "chord.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false},
                    FormatCase{"Mp3", "chord.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stereo recording with the music in the right channel only. (Not as
// MP3: libsndfile 1.2.0's MP3 encoder leaks one channel into the other;
// MP3 files from lame decode with their channels apart.)
TEST(RecordingInput, ChannelChoiceFindsTheMusicWhereItIs) {
    TempDir dir;
    const std::string mono = dir.file("mono.wav");
    const std::string right = dir.file("right.flac");
    ASSERT_TRUE(writeSound(mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, chord()));
    ASSERT_TRUE(writeSound(right, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, inChannel(chord(), 2, 1), 2));
    const std::string rightWave = dir.file("right.wav");
    ASSERT_TRUE(writeSound(rightWave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, inChannel(chord(), 2, 1), 2));
    const std::vector<KeyOnset> expected = notesOf(mono, enhanced, AnalysisMethod::enhanced);
    for (const std::string& path : {right, rightWave}) {
        expectSameNotes(notesOf(path, enhanced, AnalysisMethod::enhanced), expected, path + " mixed");
        expectSameNotes(notesOf(path, {ChannelChoice{2}, true}, AnalysisMethod::enhanced), expected, path + " right");
        EXPECT_TRUE(notesOf(path, {ChannelChoice{1}, true}, AnalysisMethod::enhanced).empty()) << path;
        LoadedRecording recording;
        EXPECT_THROW(loadRecording(path, {ChannelChoice{3}, true}, recording), std::runtime_error) << path;
    }
}

// The enhanced analysis hears the low bits that 16-bit values would lose:
// at -80 dBFS a 16-bit copy gives other notes.
TEST(RecordingInput, QuietTwentyFourBitRecordingKeepsItsNotes) {
    TempDir dir;
    const std::string loud = dir.file("loud.wav");
    ASSERT_TRUE(writeSound(loud, SF_FORMAT_WAV | SF_FORMAT_PCM_24, chord(0.5), 1, true));
    const std::vector<KeyOnset> expected = notesOf(loud, enhanced, AnalysisMethod::enhanced);
    ASSERT_EQ(expected.size(), 4u);
    for (const double peak : {0.001, 0.0001}) { // -60 and -80 dBFS
        const std::string quiet = dir.file("quiet.wav");
        ASSERT_TRUE(writeSound(quiet, SF_FORMAT_WAV | SF_FORMAT_PCM_24, chord(peak), 1, true));
        expectSameNotes(notesOf(quiet, enhanced, AnalysisMethod::enhanced), expected, "peak " + std::to_string(peak));
    }
}

// A cut stream does not know its length (libsndfile says 2^63 - 1 frames):
// the storage is sized by the bytes, not by that count.
TEST(RecordingInput, CutStreamIsReadWithoutTrustingItsLength) {
    TempDir dir;
    const std::string path = dir.file("chord.ogg");
    ASSERT_TRUE(writeSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, chord()));
    const std::string cut = readFileBytes(path).substr(0, 6000);
    const DecodedRecording recording = decodeSoundBytes(cut, {ChannelChoice::mix(), true});
    EXPECT_LE(recording.signal.samples.capacity(), 64u * cut.size());
    EXPECT_LT(recording.signal.samples.size(), chord().size());
}

// A pipe can be read only once: its bytes are taken whole, as standard
// input's are, for a WAVE and for a FLAC recording alike.
TEST(RecordingInput, PipeReadsAsTheFile) {
    TempDir dir;
    for (const auto& [name, format] : {std::pair{"chord.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                       std::pair{"chord.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        const std::string path = dir.file(name);
        ASSERT_TRUE(writeSound(path, format, chord()));
        const std::string pipe = dir.file("pipe");
        std::filesystem::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << readFileBytes(path); });
        LoadedRecording fromPipe, fromFile;
        loadRecording(pipe, classic, fromPipe);
        writer.join();
        loadRecording(path, classic, fromFile);
        EXPECT_EQ(fromPipe.wave.samples, fromFile.wave.samples) << name;
        EXPECT_FALSE(fromPipe.wave.samples.empty()) << name;
    }
}

// What is not a recording says what it is.
TEST(RecordingInput, FilesThatAreNoRecordingAreNamed) {
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"song.mid", std::string("MThd\0\0\0\6\0\1\0\1\0\x14", 14), "a MIDI file"},
        {"notes.txt", "A4 C5 E5\n", "a text file"},
        {"empty.wav", "", "an empty file"},
        {"song.m4a", std::string("\0\0\0\x20" "ftypM4A \0\0\0\0", 16), "MP4/M4A"},
        {"noise.bin", std::string("\x01\x02\x03\xFE\xFF\x00\x10", 7), "unknown recording format"},
    };
    std::filesystem::create_directory(dir.file("folder.wav"));
    LoadedRecording folder;
    EXPECT_THROW(
        try { loadRecording(dir.file("folder.wav"), enhanced, folder); } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "this is a folder, not a recording");
            throw;
        },
        std::runtime_error);
    for (const auto& c : cases) {
        LoadedRecording recording;
        try {
            loadRecording(dir.write(c.name, c.bytes), enhanced, recording);
            ADD_FAILURE() << c.name << " was read";
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.said), std::string::npos) << c.name << ": " << failure.what();
        }
    }
}

// A WAVE file whose encoding our reader refuses is decoded by libsndfile;
// where neither reads it, our reader's reason is given.
TEST(RecordingInput, CompressedWaveFallsBackOrKeepsOurReason) {
    TempDir dir;
    using namespace wavebytes;
    const std::string gsm = dir.write("gsm.wav", riff(chunk("fmt ", formatFields(0x31, 1, 8000, 0)) + chunk("data", "xx")));
    LoadedRecording recording;
    try {
        loadRecording(gsm, classic, recording);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("GSM 6.10"), std::string::npos) << failure.what();
    }
}

} // namespace
