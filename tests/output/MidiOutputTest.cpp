// The MIDI bytes of a transcription: for the classic analysis exactly the
// file that the score writer has always written, for real-time notes a file
// whose ticks, velocities and tempo read back as given.
#include <gtest/gtest.h>

#include "analysis/PitchAnalyzer.h"
#include "core/ClassicTranscription.h"
#include "core/Transcription.h"
#include "midi/MidiWriter.h"
#include "output/MidiOutput.h"
#include "support/MidiDecoder.h"
#include "tools/DemoSongs.h"
#include "wave/WaveFile.h"

namespace {

struct SongSettings {
    const char* fileName;
    TranscriptionSettings settings;
};

std::string writerBytes(const WaveFile& wave, const TranscriptionSettings& settings) {
    PitchAnalyzer analyzer;
    applySettings(analyzer, settings);
    analyzer.analyze(wave);
    analyzer.detectOnsets(wave);
    const std::vector<unsigned char> bytes = MidiWriter(analyzer, wave).fileBytes();
    return {bytes.begin(), bytes.end()};
}

TEST(MidiOutput, ClassicTranscriptionGivesTheScoreWritersBytes) {
    const std::vector<SongSettings> cases = {
        {"g_d_e_c.wav", {184.997, 340, 12, 0.1, AnalysisMethod::classic, {}, {}}},  {"Stay_With_Me.wav", {110, 450, 12, 0.1, AnalysisMethod::classic, {}, {}}},
        {"Heart_of_Courage.wav", {55, 1760, 24, 0.1, AnalysisMethod::classic, {}, {}}}, {"g_d_e_c.wav", {40, 4000, 36, 0.05, AnalysisMethod::classic, {}, {}}},
        {"Heart_of_Courage.wav", {246.94, 450, 12, 0.1, AnalysisMethod::classic, {}, {}}}};
    const std::vector<DemoSong> songs = makeDemoSongs();
    for (const SongSettings& c : cases) {
        WaveFile wave;
        for (const DemoSong& song : songs)
            if (song.fileName == c.fileName) wave.samples = song.samples;
        wave.sampleRate = demoSampleRate;
        wave.sampleCount = static_cast<std::uint32_t>(wave.samples.size());
        const Transcription transcription = transcribe(wave, c.settings);
        EXPECT_FALSE(transcription.notes.empty()) << c.fileName;
        EXPECT_EQ(midiFileBytes(transcription), writerBytes(wave, c.settings))
            << c.fileName << " from " << c.settings.minFrequency;
    }
}

TEST(MidiOutput, RealTimeNotesKeepTicksVelocitiesAndTempo) {
    Transcription transcription;
    transcription.midi = MidiLayout{480, 500000, 0, 0, 0, {}, 0};
    // Overlapping notes, a long gap (a delta beyond one byte) and a repeated
    // key that starts where the previous one ends.
    transcription.notes = {{60, 0, 480, 90}, {64, 240, 960, 40}, {60, 480, 480, 127}, {67, 20000, 100, 1}};
    const std::string bytes = midiFileBytes(transcription);
    const DecodedMidi midi = decodeMidi(bytes);
    ASSERT_EQ(midi.error, "");
    EXPECT_EQ(midi.division, 480);
    EXPECT_EQ(midi.declaredTrackLength, midi.trackBytes);
    EXPECT_EQ(midi.notes, (std::vector<DecodedNote>{{60, 0, 480}, {60, 480, 480}, {64, 240, 960}, {67, 20000, 100}}));
    // The tempo comes first: delta 0, FF 51 03 and 500000 microseconds.
    EXPECT_EQ(bytes.substr(22, 7), std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7));
    EXPECT_NE(bytes.find(std::string("\x3C\x5A", 2)), std::string::npos) << "velocity 90 of the first note";
}

TEST(MidiOutput, EmptyTranscriptionGivesAValidTrack) {
    const DecodedMidi midi = decodeMidi(midiFileBytes(Transcription{}));
    EXPECT_EQ(midi.error, "");
    EXPECT_TRUE(midi.notes.empty());
    EXPECT_EQ(midi.declaredTrackLength, 7u);
}

} // namespace
