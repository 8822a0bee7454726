// Writes the seed corpora of the fuzz targets into FOLDER/<target>/: small
// WAVE files of every layout the reader knows, parameter texts, dialogue
// answers and transcription inputs. Nothing binary is committed.
//   make_seeds FOLDER
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <sndfile.h>

#include "support/WaveBytes.h"

using namespace wavebytes;

namespace {

// Binary mode keeps the bytes as given. A seed of the same name is replaced, so the program can be
// run again over an existing folder.
void write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// A step of 0.2 radians makes a period of about 31.4 samples, near 255 Hz at a rate of 8000. The
// peak of 9000 stays well inside 16 bits.
std::vector<std::int16_t> tone(std::size_t count) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(9000 * std::sin(i * 0.2));
    return samples;
}

std::string floats32(const std::vector<std::int16_t>& samples) {
    std::string bytes;
    for (std::int16_t s : samples) {
        // Scales to the range of float recordings, -1 to just under 1: a sample of 9000 becomes
        // about 0.275.
        const float x = s / 32768.0f;
        bytes.append(reinterpret_cast<const char*>(&x), 4);
    }
    return bytes;
}

void waveSeeds(const std::filesystem::path& folder) {
    const std::vector<std::int16_t> samples = tone(64);
    const std::string data16 = pcm16(samples);
    write(folder, "pcm16.wav", pcmFile(1, 8000, 16, data16));
    // The same 128 bytes make 64 mono samples or 32 stereo frames.
    write(folder, "pcm16-stereo.wav", pcmFile(2, 8000, 16, data16));
    // Eight-bit WAVE samples are unsigned, so 0x80 is silence.
    write(folder, "pcm8.wav", pcmFile(1, 8000, 8, std::string(64, '\x80')));
    // 96 bytes are 32 samples of three bytes.
    write(folder, "pcm24.wav", pcmFile(1, 8000, 24, std::string(96, '\x11')));
    write(folder, "pcm12.wav", pcmFile(1, 8000, 12, data16));
    write(folder, "float32.wav", riff(chunk("fmt ", formatFields(3, 1, 8000, 32)) + chunk("fact", le32(64)) +
                                      chunk("data", floats32(samples))));
    // 0xFFFE marks the extensible form, where the real encoding stands in the tail: 3 for float
    // here, 1 for PCM below.
    write(folder, "extensible-float.wav",
          riff(chunk("fmt ", formatFields(0xFFFE, 1, 8000, 32) + extensibleTail(3, 32)) + chunk("data", floats32(samples))));
    write(folder, "extensible-pcm.wav",
          riff(chunk("fmt ", formatFields(0xFFFE, 2, 8000, 16) + extensibleTail(1, 16)) + chunk("data", data16)));
    // Chunks before and after the format one, so that a reader has to skip both to reach the
    // samples.
    write(folder, "list-and-junk.wav",
          riff(chunk("JUNK", std::string(10, 'j')) + chunk("fmt ", formatFields(1, 1, 8000, 16)) +
               chunk("LIST", "INFOISFT" + le32(4) + "tool") + chunk("data", data16)));
    // Format 6 is A-law, a compressed encoding.
    write(folder, "alaw.wav", riff(chunk("fmt ", formatFields(6, 1, 8000, 8)) + chunk("data", std::string(32, 'x'))));
}

// The same kind of four-value text with different separators: semicolons, commas with line breaks,
// and blanks around the values.
void parameterSeeds(const std::filesystem::path& folder) {
    write(folder, "semicolons.txt", "450;110;12;0.1");
    write(folder, "lines.txt", "880,\n110,\n24,\n0.05\n");
    write(folder, "blanks.txt", " 340 ; 184.997 ; 12 ; 0.1 ");
}

void dialogueSeeds(const std::filesystem::path& folder) {
    write(folder, "catalogue.txt", "3\nN\n");
    write(folder, "two-songs.txt", "1\nA\n2\nN\n");
    // The a.wav named here is the recording the dialogue fuzzer writes into its folder at start.
    write(folder, "own.txt", "4\na.wav out.mid 80 1000 12\nN\n");
    write(folder, "own-retry.txt", "4\na.wav a.wav osmdesat 80 1000 12\nA\n5\n3\nN\n");
    write(folder, "refused.txt", "4\na.wav out.mid 80 9000 12\n4\na.wav x.mid 1000 80 12\n");
}

// The header follows the order in which the transcription fuzzer takes its fields. 36100 gives a
// rate of 8000 + 36100 = 44100, 90 a minimum of 110 Hz, 0x40 a maximum of 110 * (1 + 64 / 16) =
// 550 Hz, 0x0B twelve tones per octave and 0x33 a frame of 52 / 512 seconds. Changing the order of
// take() calls there means changing it here.
void transcriptionSeeds(const std::filesystem::path& folder) {
    // Rate, minimum, range, tones, frame and method, then the samples.
    const std::string header = le16(36100) + le16(90) + std::string("\x40\x0B\x33\x00", 4);
    write(folder, "tone.bin", header + pcm16(tone(4000)));
    // The last header byte, 1 instead of 0, selects the enhanced method. The length 4 is spelled
    // out in both headers because a zero byte would otherwise end the string early.
    write(folder, "enhanced.bin", le16(36100) + le16(90) + std::string("\x40\x0B\x33\x01", 4) + pcm16(tone(4000)));
}

// Short tones in the formats libsndfile writes, each behind the byte that
// asks for the mix at full precision.
void soundFileSeeds(const std::filesystem::path& folder) {
    // The library writes into this folder before write() gets a chance to create it.
    std::filesystem::create_directories(folder);
    const std::vector<std::int16_t> samples = tone(2000);
    // Interleaved frames whose second channel is the first with its sign turned, so the two
    // differ.
    const std::vector<short> stereo = [&] {
        std::vector<short> frames;
        for (std::int16_t s : samples) frames.insert(frames.end(), {s, static_cast<short>(-s)});
        return frames;
    }();
    const struct {
        const char* name;
        int format;
    } formats[] = {{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                   {"tone.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT},   {"tone.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
                   {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},  {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
                   {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW}};
    for (const auto& format : formats) {
        const std::filesystem::path path = folder / (std::string(format.name) + ".raw");
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 2;
        info.format = format.format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // A format this build of libsndfile cannot write is left out, and the others are still
        // made.
        if (!file) continue;
        // The count is in frames: 2000 of them, taken from 4000 interleaved values.
        sf_writef_short(file, stereo.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove(path);
        // In the sound file fuzzer 0x80 sets the precision bit and leaves the channel bits 0, the
        // mix. Encoded files over 6000 bytes are cut there, so their seeds end early.
        write(folder, format.name, "\x80" + bytes.substr(0, 6000));
    }
}

// Command lines, one argument a line, over the fuzzer's a.wav and b.wav.
void commandLineSeeds(const std::filesystem::path& folder) {
    // No line break at the end: the command line fuzzer would take the empty rest as one more
    // argument.
    write(folder, "plain.txt", "a.wav");
    // The slash ends its argument, as that fuzzer demands; elsewhere in a name it would get the
    // whole input rejected.
    write(folder, "folder.txt", "-q\n-o\nout/\n--notes\njson\na.wav\nb.wav\na.wav");
    write(folder, "enhanced.txt", "--analysis\nenhanced\n--channel\nmix\n--plot\nsvg\n-o\nx.mid\na.wav");
    write(folder, "refused.txt", "--min\n1000\n--max\n100\n-j\n0\na.wav");
    write(folder, "clash.txt", "--notes\ncsv\n-o\nonly.csv\na.wav\nb.wav\n-n");
    write(folder, "stdin.txt", "-o\n-\n-");
}

} // namespace

// Takes exactly one argument and returns 2 otherwise. Each group of seeds gets a subfolder of its
// own.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    waveSeeds(folder / "wave_reader");
    parameterSeeds(folder / "parameter_file");
    dialogueSeeds(folder / "dialogue");
    transcriptionSeeds(folder / "transcription");
    soundFileSeeds(folder / "sound_file");
    commandLineSeeds(folder / "command_line");
    return 0;
}
