// The enhanced analysis while a recording is read: a recording analysed in
// short segments (as a long one is) gives the notes of its analysis whole,
// those across a cut included, each once; settings that cannot be
// analysed are not analysed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/EnhancedTranscription.h"
#include "tools/Synth.h"
#include "wave/WaveFile.h"

namespace {

constexpr std::uint32_t rate = 22050;

// 32 s of a piano-like melody, a note every 0.45 s, paused while an
// organ's bass holds from 10 s to 14 s: with segments of 6 s, notes begin
// just before and after every cut and the bass lasts across the one at 12 s.
void renderMelodyOverCuts(WaveFile& wave) {
    const Timbre piano{{1.0, 0.5, 0.3, 0.2, 0.1}, 1.5};
    const int keys[] = {60, 64, 67, 72, 71, 67, 65, 62};
    std::vector<SynthNote> notes;
    for (int i = 0; i < 70; ++i) {
        const double start = 0.3 + 0.45 * i;
        if (start > 9.8 && start < 15.0) continue;
        notes.push_back({440.0 * std::pow(2.0, (keys[i % 8] - 69) / 12.0), start, 0.4, 6000.0});
    }
    std::vector<double> mix(static_cast<std::size_t>(32.5 * rate), 0.0);
    addNotes(mix, notes, piano, rate);
    const Timbre organ{{1.0, 0.7, 0.4, 0.3, 0.2, 0.1}, 1000.0, 0.03, 0.05};
    addNotes(mix, {{440.0 * std::pow(2.0, (43 - 69) / 12.0), 10.0, 4.0, 4000.0}}, organ, rate);
    wave.samples = toSamples(mix);
    wave.sampleRate = rate;
    wave.channels = 1;
    wave.sampleCount = static_cast<std::uint32_t>(wave.samples.size());
}

Transcription transcribed(const WaveFile& wave, const TranscriptionSettings& settings, const SegmentSettings& segments) {
    EnhancedTranscriber transcriber(settings, segments);
    feedBlocks(wave, transcriber);
    return transcriber.finish();
}

TranscriptionSettings enhancedSettings() {
    TranscriptionSettings settings;
    settings.method = AnalysisMethod::enhanced;
    settings.minFrequency = 27.5;
    settings.maxFrequency = 4186.0;
    return settings;
}

TEST(EnhancedTranscriber, SegmentsGiveTheNotesOfTheWhole) {
    WaveFile wave;
    renderMelodyOverCuts(wave);
    const Transcription whole = transcribed(wave, enhancedSettings(), {});
    const Transcription cut = transcribed(wave, enhancedSettings(), SegmentSettings{6.0, 2.0});
    ASSERT_EQ(whole.notes.size(), 60u); // 59 of the melody and the bass
    ASSERT_EQ(cut.notes.size(), whole.notes.size());
    for (std::size_t i = 0; i < whole.notes.size(); ++i) {
        EXPECT_EQ(cut.notes[i].key, whole.notes[i].key) << i;
        EXPECT_NEAR(cut.notes[i].startSeconds, whole.notes[i].startSeconds, 0.021) << i;
        EXPECT_NEAR(cut.notes[i].endSeconds, whole.notes[i].endSeconds, 0.1) << i;
        EXPECT_NEAR(cut.notes[i].velocity, whole.notes[i].velocity, 3) << i;
    }
    const auto bass = std::find_if(cut.notes.begin(), cut.notes.end(), [](const TranscribedNote& note) { return note.key == 43; });
    ASSERT_NE(bass, cut.notes.end());
    EXPECT_NEAR(bass->endSeconds, 14.0, 0.3);
    EXPECT_EQ(cut.strength.columns, whole.strength.columns);
    EXPECT_EQ(cut.seconds, whole.seconds);
}

TEST(EnhancedTranscriber, SettingsThatCannotBeAnalysedAreNot) {
    TranscriptionSettings aboveHalfTheRate = enhancedSettings();
    aboveHalfTheRate.maxFrequency = 1e9;
    WaveFile wave;
    renderMelodyOverCuts(wave);
    const Transcription refused = transcribed(wave, aboveHalfTheRate, {});
    EXPECT_TRUE(refused.notes.empty());
    EXPECT_EQ(refused.strength.columns, 0u);
}

} // namespace
