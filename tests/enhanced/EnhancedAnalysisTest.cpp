// The enhanced analysis on pieces that the project's synthesiser makes with
// known notes: a melody, a chord sequence, two independent voices and a quiet
// copy. Each has a floor on the note F1 (key exact, onset within 50 ms) that
// the analysis clears with margin, and the parts with exact expectations are
// checked exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/Transcription.h"
#include "output/MidiOutput.h"
#include "support/MidiDecoder.h"
#include "tools/Synth.h"
#include "wave/WaveFile.h"

namespace {

constexpr std::uint32_t rate = 22050;

struct KnownNote {
    int key;
    double start;
    double length;
    double amplitude = 1.0;
};

double keyHz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

const Timbre piano{{1.0, 0.5, 0.3, 0.2, 0.1}, 1.5};
const Timbre organ{{1.0, 0.7, 0.4, 0.3, 0.2, 0.1}, 1000.0, 0.03, 0.05};

// A recording of the notes, its loudest value at peak, played cents sharp.
void render(WaveFile& wave, const std::vector<KnownNote>& notes, const Timbre& timbre, double peak,
            double cents = 0.0) {
    double seconds = 0.0;
    std::vector<SynthNote> synth;
    for (const KnownNote& note : notes) {
        synth.push_back({keyHz(note.key) * std::pow(2.0, cents / 1200.0), note.start, note.length, note.amplitude});
        seconds = std::max(seconds, note.start + note.length + 0.5);
    }
    std::vector<double> mix(static_cast<std::size_t>(seconds * rate), 0.0);
    addNotes(mix, synth, timbre, rate);
    double loudest = 0.0;
    for (double value : mix) loudest = std::max(loudest, std::fabs(value));
    for (double& value : mix) value *= peak / loudest;
    wave.samples = toSamples(mix);
    wave.sampleRate = rate;
    wave.sampleCount = static_cast<std::uint32_t>(wave.samples.size());
}

Transcription transcribeEnhanced(const WaveFile& wave, double maxFrequency = 2000) {
    TranscriptionSettings settings;
    settings.minFrequency = 60;
    settings.maxFrequency = maxFrequency;
    settings.method = AnalysisMethod::enhanced;
    return transcribe(wave, settings);
}

// Note F1: a transcribed note matches an unmatched known note of its key
// whose start lies within 50 ms.
double noteF1(const std::vector<KnownNote>& known, const Transcription& transcription) {
    std::vector<bool> used(known.size(), false);
    int matched = 0;
    for (const TranscribedNote& note : transcription.notes)
        for (std::size_t i = 0; i < known.size(); ++i)
            if (!used[i] && known[i].key == note.key && std::fabs(known[i].start - note.startSeconds) <= 0.05) {
                used[i] = true;
                ++matched;
                break;
            }
    if (matched == 0) return 0.0;
    const double precision = static_cast<double>(matched) / transcription.notes.size();
    const double recall = static_cast<double>(matched) / known.size();
    return 2 * precision * recall / (precision + recall);
}

std::vector<KnownNote> melody() {
    const int keys[] = {60, 62, 64, 65, 67, 65, 64, 62, 60, 67, 72};
    std::vector<KnownNote> notes;
    for (int i = 0; i < 11; ++i) notes.push_back({keys[i], 0.3 + 0.4 * i, 0.35});
    return notes;
}

std::vector<KnownNote> chords() {
    const int chords[4][3] = {{55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {55, 59, 65}};
    std::vector<KnownNote> notes;
    for (int c = 0; c < 4; ++c)
        for (int key : chords[c]) notes.push_back({key, 0.3 + 1.0 * c, 0.9});
    return notes;
}

// A held lower voice under a moving upper one, played legato on an organ.
std::vector<KnownNote> twoVoices() {
    std::vector<KnownNote> notes = {{48, 0.3, 1.6}, {50, 1.9, 1.6}};
    const int upper[] = {67, 69, 71, 72, 74, 72, 71, 69};
    for (int i = 0; i < 8; ++i) notes.push_back({upper[i], 0.3 + 0.4 * i, 0.4});
    return notes;
}

// The melody, then again 20 dB softer a few seconds after it: the soft
// passage keeps its notes.
std::vector<KnownNote> softAfterLoud() {
    std::vector<KnownNote> notes = melody();
    for (const KnownNote& loud : melody()) notes.push_back({loud.key, loud.start + 8.0, loud.length, 0.1});
    return notes;
}

struct Piece {
    const char* name;
    std::vector<KnownNote> notes;
    const Timbre* timbre;
    double peak;
    double floor;
    double cents = 0.0; // how sharp it is played
};

void PrintTo(const Piece& piece, std::ostream* os) { *os << piece.name; }

class EnhancedQualityTest : public testing::TestWithParam<Piece> {};

TEST_P(EnhancedQualityTest, FindsTheKnownNotes) {
    WaveFile wave;
    render(wave, GetParam().notes, *GetParam().timbre, GetParam().peak, GetParam().cents);
    const Transcription transcription = transcribeEnhanced(wave);
    EXPECT_GE(noteF1(GetParam().notes, transcription), GetParam().floor) << transcription.notes.size() << " notes";
}

INSTANTIATE_TEST_SUITE_P(Pieces, EnhancedQualityTest,
                         testing::Values(Piece{"Melody", melody(), &piano, 20000, 0.9},
                                         Piece{"Chords", chords(), &piano, 20000, 0.75},
                                         Piece{"TwoVoicesLegato", twoVoices(), &organ, 20000, 0.75},
                                         Piece{"QuietChords", chords(), &piano, 20000 / 31.6, 0.75},
                                         Piece{"SoftAfterLoud", softAfterLoud(), &piano, 20000, 0.85},
                                         // Played nearly a quarter tone sharp, it keeps its keys.
                                         Piece{"MelodySharp", melody(), &piano, 20000, 0.9, 42.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Noise, dither and mains hum over the piano's range: white noise at
// -60 dBFS, pink noise peaking at -40 dBFS (its low keys stand out from one
// moment to the next like tones), +-1 LSB dither, 50 and 60 Hz buzz with
// three harmonics at -30 dBFS, and 50 and 60 Hz hum alone at 44.1 kHz (a
// lone low sine is read a key or two sharp there) give no notes; the
// melody with the white noise 40 dB under it keeps its notes.
std::vector<std::int16_t> background(const std::string& kind, std::size_t count, double sampleRate = rate) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<std::int16_t> samples(count);
    double pink[3] = {0.0, 0.0, 0.0}; // white noise through three one-pole filters, -3 dB an octave
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double value = 0.0;
        if (kind == "noise") value = 57.0 * uniform(random); // RMS 33, -60 dBFS
        if (kind == "dither") value = std::round(uniform(random));
        if (kind == "pink") {
            const double white = uniform(random);
            pink[0] = 0.99765 * pink[0] + 0.0990460 * white;
            pink[1] = 0.96300 * pink[1] + 0.2965164 * white;
            pink[2] = 0.57000 * pink[2] + 1.0526913 * white;
            value = 80.0 * (pink[0] + pink[1] + pink[2] + 0.1848 * white);
        }
        if (kind == "hum50" || kind == "hum60") {
            const double mains = kind == "hum50" ? 50.0 : 60.0;
            for (int h = 1; h <= 4; ++h) value += 1000.0 / h * std::sin(2 * M_PI * mains * h * t);
        }
        if (kind == "sine50" || kind == "sine60") value = 1000.0 * std::sin(2 * M_PI * (kind == "sine50" ? 50.0 : 60.0) * t);
        samples[i] = static_cast<std::int16_t>(std::lround(value));
    }
    return samples;
}

Transcription transcribeWholeRange(const WaveFile& wave) {
    TranscriptionSettings settings;
    settings.method = AnalysisMethod::enhanced;
    const FrequencyRange range = defaultRange(settings.method);
    settings.minFrequency = range.lowestHz;
    settings.maxFrequency = range.highestHz;
    return transcribe(wave, settings);
}

TEST(EnhancedAnalysis, NoiseHumAndDitherAreNoNotes) {
    for (const std::string kind : {"noise", "pink", "dither", "hum50", "hum60", "sine50", "sine60"}) {
        const std::uint32_t sampleRate = kind.starts_with("sine") ? 44100 : rate;
        WaveFile wave;
        wave.samples = background(kind, 6 * sampleRate, sampleRate);
        wave.sampleRate = sampleRate;
        wave.sampleCount = static_cast<std::uint32_t>(wave.samples.size());
        EXPECT_EQ(transcribeWholeRange(wave).notes.size(), 0u) << kind;
    }
    WaveFile music;
    render(music, melody(), piano, 20000);
    const std::vector<std::int16_t> noise = background("noise", music.samples.size());
    for (std::size_t i = 0; i < noise.size(); ++i)
        music.samples[i] = static_cast<std::int16_t>(std::clamp(music.samples[i] + noise[i] * 6, -32768, 32767));
    EXPECT_GE(noteF1(melody(), transcribeWholeRange(music)), 0.9);
}

// Each note of a has one of the same key within a step of its start in b.
// (Notes of a chord whose starts differ by a step may come in another
// order.)
void expectSameNotes(const Transcription& a, const Transcription& b) {
    ASSERT_EQ(a.notes.size(), b.notes.size());
    ASSERT_FALSE(a.notes.empty());
    std::vector<bool> matched(b.notes.size(), false);
    for (const TranscribedNote& note : a.notes) {
        const auto same = [&](std::size_t j) {
            return !matched[j] && b.notes[j].key == note.key &&
                   std::abs(b.notes[j].startSeconds - note.startSeconds) <= 0.011;
        };
        std::size_t j = 0;
        while (j < b.notes.size() && !same(j)) ++j;
        ASSERT_LT(j, b.notes.size()) << "key " << note.key << " at " << note.startSeconds << " s";
        matched[j] = true;
    }
}

// The same recording 30 dB quieter gives the same notes, and so does the
// quiet one on an offset (a sound card's DC) five times its peak.
TEST(EnhancedAnalysis, LevelAndOffsetDoNotChangeTheNotes) {
    WaveFile loud, quiet, offset;
    render(loud, chords(), piano, 20000);
    render(quiet, chords(), piano, 20000 / 31.6);
    render(offset, chords(), piano, 20000 / 31.6);
    for (std::int16_t& sample : offset.samples) sample = static_cast<std::int16_t>(sample + 3200);
    const Transcription notes = transcribeEnhanced(loud);
    expectSameNotes(notes, transcribeEnhanced(quiet));
    expectSameNotes(notes, transcribeEnhanced(offset));
}

// Isolated attacks are placed within 30 ms.
TEST(EnhancedAnalysis, OnsetsOfIsolatedAttacks) {
    WaveFile wave;
    const std::vector<KnownNote> notes = {{57, 0.5, 0.5}, {64, 1.37, 0.5}, {60, 2.113, 0.5}};
    render(wave, notes, piano, 20000);
    const Transcription transcription = transcribeEnhanced(wave);
    ASSERT_EQ(transcription.notes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(transcription.notes[i].key, notes[i].key);
        EXPECT_NEAR(transcription.notes[i].startSeconds, notes[i].start, 0.03) << i;
    }
}

// Bowed notes that swell in over 0.6 s, each following the
// last without a gap over a held bass: each begins where its swell does.
TEST(EnhancedAnalysis, OnsetsOfSlowLegatoAttacks) {
    const Timbre bowed{{1.0, 0.6, 0.4, 0.25, 0.15}, 1000.0, 0.6, 0.1};
    WaveFile wave;
    const std::vector<KnownNote> notes = {{45, 0.4, 3.0}, {64, 0.4, 1.0}, {67, 1.4, 1.0}, {72, 2.4, 1.0}};
    render(wave, notes, bowed, 20000);
    const Transcription transcription = transcribeEnhanced(wave);
    ASSERT_EQ(transcription.notes.size(), notes.size());
    for (const KnownNote& known : notes) {
        const auto found = std::find_if(transcription.notes.begin(), transcription.notes.end(),
                                        [&](const TranscribedNote& note) { return note.key == known.key; });
        ASSERT_NE(found, transcription.notes.end()) << known.key;
        EXPECT_NEAR(found->startSeconds, known.start, 0.05) << known.key;
    }
}

// One tone with strong partials is one note: its octave, twelfth and double
// octave are its own partials, not notes.
TEST(EnhancedAnalysis, PartialsOfOneToneAreNoNotes) {
    const Timbre rich{{1.0, 0.9, 0.8, 0.6, 0.5, 0.4, 0.3}, 1000.0};
    WaveFile wave;
    render(wave, {{57, 0.3, 1.5}}, rich, 20000);
    const Transcription transcription = transcribeEnhanced(wave);
    ASSERT_EQ(transcription.notes.size(), 1u);
    EXPECT_EQ(transcription.notes[0].key, 57);
}

// A test tone (a sine) is written at its own key over the whole range
// asked for: above G6 its octave below was taken for it.
TEST(EnhancedAnalysis, ATestToneIsWrittenAtItsKey) {
    const Timbre sine{{1.0}, 1000.0};
    for (const int key : {45, 69, 88, 91, 96, 103, 108}) {
        WaveFile wave;
        render(wave, {{key, 0.5, 1.0}}, sine, 16000);
        const Transcription transcription = transcribeWholeRange(wave);
        ASSERT_EQ(transcription.notes.size(), 1u) << key;
        EXPECT_EQ(transcription.notes[0].key, key);
    }
}

// A melody in the piano's top two octaves, of tones whose partials the
// analysis reads only up to 6 kHz: its notes are not taken for the octave
// below.
TEST(EnhancedAnalysis, AHighMelodyKeepsItsOctave) {
    std::vector<KnownNote> notes;
    const int keys[] = {84, 88, 91, 96, 93, 100, 98, 103, 105, 101, 108, 96};
    for (int i = 0; i < 12; ++i) notes.push_back({keys[i], 0.3 + 0.4 * i, 0.35});
    WaveFile wave;
    render(wave, notes, piano, 20000);
    EXPECT_GE(noteF1(notes, transcribeWholeRange(wave)), 0.9);
}

// An organ's rank that sounds a fifth up adds a partial at 1.5 times the
// fundamental: with the note's own, they are the partials 2, 3, 4, 6 and 8 of
// the octave below (and 2 of a fourth below), which have no fundamental.
// The range ends under the fifth itself.
TEST(EnhancedAnalysis, AFifthSoundingRankIsNoNote) {
    const Timbre fifthRank{{0.0, 1.0, 0.8, 0.9, 0.0, 0.5, 0.0, 0.3}, 1000.0};
    WaveFile wave;
    render(wave, {{57, 0.3, 1.5}}, fifthRank, 20000); // sounds as key 69 with its fifth rank
    const Transcription transcription = transcribeEnhanced(wave, 600);
    ASSERT_EQ(transcription.notes.size(), 1u);
    EXPECT_EQ(transcription.notes[0].key, 69);
}

// The MIDI file's tempo map follows the beats, so every note sounds at its
// real time and the beats fall on quarter notes: a melody at 100 per minute
// starts its notes on beats; velocity follows loudness.
TEST(EnhancedAnalysis, NotesKeepRealTimeOnTheBeatGrid) {
    WaveFile wave;
    std::vector<KnownNote> notes;
    const int keys[] = {60, 64, 67, 72, 67, 64, 60, 62, 65, 69, 65, 62, 60, 67, 64, 60};
    for (int i = 0; i < 16; ++i) notes.push_back({keys[i], 0.5 + 0.6 * i, 0.5, i % 4 == 0 ? 1.0 : 0.6});
    render(wave, notes, piano, 20000);
    const Transcription transcription = transcribeEnhanced(wave);
    ASSERT_EQ(transcription.notes.size(), 16u);
    EXPECT_NEAR(transcription.beats.beatsPerMinute, 100, 4);
    const std::string bytes = midiFileBytes(transcription);
    const DecodedMidi midi = decodeMidi(bytes);
    ASSERT_EQ(midi.error, "");
    EXPECT_EQ(midi.division, 480);
    EXPECT_EQ(midi.beatsPerBar, 4);
    ASSERT_EQ(midi.notes.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const TranscribedNote& note = transcription.notes[i];
        EXPECT_NEAR(midi.secondsAt(midi.notes[i].start), note.startSeconds, 0.002) << i;
        const auto offBeat = (midi.notes[i].start + 240) % 480; // 240: on the beat
        EXPECT_NEAR(offBeat, 240, 40) << "on a beat: note " << i;
        EXPECT_GE(note.velocity, 1);
        EXPECT_LE(note.velocity, 127);
    }
}

} // namespace
