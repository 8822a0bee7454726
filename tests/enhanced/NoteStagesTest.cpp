// The note stages stop where they are asked to: the training tools read the
// notes a stage is handed, which are the analysis's own up to there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/CompactSignal.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/NoteStages.h"

namespace {

constexpr std::uint32_t rate = 16000;

// 150 Hz hum (a 50 Hz grid's third harmonic) from the first sample to the
// last, and an A4 of four partials 10 dB over it struck at 1 s and let go at
// 2 s: the note model hears the hum's key begin with the A4.
std::vector<float> humAndANote() {
    std::vector<float> samples(4 * rate, 0.0f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = 1200.0 * std::sin(2.0 * M_PI * 150.0 * t);
        if (t >= 1.0 && t < 2.0) {
            const double gain = std::min(1.0, (t - 1.0) / 0.005) * std::exp(-(t - 1.0));
            for (int h = 1; h <= 4; ++h) value += 4000.0 * gain * std::sin(2.0 * M_PI * 440.0 * h * t) / h;
        }
        samples[i] = static_cast<float>(value);
    }
    return samples;
}

int countKey(const std::vector<TrackedNote>& notes, int key) {
    return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](const TrackedNote& n) { return n.key == key; }));
}

// 150 Hz lies between D3 (147 Hz) and D#3 (156 Hz).
int countHum(const std::vector<TrackedNote>& notes) { return countKey(notes, 50) + countKey(notes, 51); }

TEST(NoteStages, EachStageStopsWhereAskedAndTheLastFollowsOn) {
    const CompactSignal signal = compacted(humAndANote(), rate);
    const PitchCandidates candidates = pitchCandidates(27.5, 4186.0, 12);
    const std::uint32_t hop = enhanced::hopSamples(rate);
    const auto steps = static_cast<std::uint32_t>(signal.size() / hop + 1);
    const KeyTracks tracks = keyTracks(signal, candidates, hop, steps);
    const double stepSeconds = static_cast<double>(hop) / rate;
    const int lowestKey = candidates.lowestKey;
    constexpr int a4 = 69;

    const StagedNotes decoded = stagedNotes(tracks, lowestKey, stepSeconds, NoteStage::decoded);
    EXPECT_GE(countHum(decoded.notes), 1);
    EXPECT_EQ(decoded.probabilities.steps(), steps);
    const StagedNotes unhummed = stagedNotes(tracks, lowestKey, stepSeconds, NoteStage::humRemoved);
    EXPECT_EQ(countHum(unhummed.notes), 0);
    ASSERT_EQ(countKey(unhummed.notes, a4), 1);

    // What the note-end training reads, ended as the analysis ends it, is
    // the analysis's result.
    StagedNotes beforeEnds = stagedNotes(tracks, lowestKey, stepSeconds, NoteStage::repeatsParted);
    chooseNoteEnds(beforeEnds.notes, tracks.strengths, beforeEnds.probabilities, lowestKey, beforeEnds.timbre.data(),
                   stepSeconds);
    const StagedNotes ended = stagedNotes(tracks, lowestKey, stepSeconds);
    ASSERT_EQ(ended.notes.size(), beforeEnds.notes.size());
    for (std::size_t i = 0; i < ended.notes.size(); ++i) {
        EXPECT_EQ(ended.notes[i].key, beforeEnds.notes[i].key);
        EXPECT_EQ(ended.notes[i].lastStep, beforeEnds.notes[i].lastStep);
    }
    EXPECT_EQ(countKey(ended.notes, a4), 1);
}

} // namespace
