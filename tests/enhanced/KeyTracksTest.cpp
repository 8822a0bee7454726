// The frame loop's tracks: a key's rise shows where its note is struck,
// within a step, and nowhere while it holds; and the tracks do not depend
// on how the steps are shared out among the cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/WorkSplit.h"
#include "enhanced/AnalysisFrame.h"
#include "enhanced/CompactSignal.h"
#include "enhanced/KeyTracks.h"

namespace {

constexpr std::uint32_t rate = 16000;
constexpr int a4 = 69;

// An A4 of four partials struck at 0.5 s and held to 7.5 s, dipping to a
// fifth over 40 ms before 4.1 s and struck again there (a bow change
// without a gap).
std::vector<float> heldNoteStruckAgain() {
    std::vector<float> samples(8 * rate, 0.0f);
    for (std::size_t i = rate / 2; i < 15 * rate / 2; ++i) {
        const double t = static_cast<double>(i) / rate;
        double gain = std::min(1.0, (t - 0.5) / 0.005);
        if (t >= 4.06 && t < 4.1) gain = 0.2;
        if (t >= 4.1) gain = std::min(1.0, 0.2 + (t - 4.1) / 0.005);
        double value = 0.0;
        for (int h = 1; h <= 4; ++h) value += std::sin(2.0 * M_PI * 440.0 * h * t) / h;
        samples[i] = static_cast<float>(3000.0 * gain * value);
    }
    return samples;
}

KeyTracks tracksWithWorkers(const CompactSignal& signal, const PitchCandidates& candidates, std::uint32_t hop,
                            std::uint32_t steps, unsigned workers) {
    analysis::workerLimit = workers;
    KeyTracks tracks = keyTracks(signal, candidates, hop, steps);
    analysis::workerLimit = 0;
    return tracks;
}

TEST(KeyTracks, ARiseWhereTheKeyIsStruckOnlyAndTheSameOnAnyCores) {
    const CompactSignal signal = compacted(heldNoteStruckAgain(), rate);
    const PitchCandidates candidates = pitchCandidates(27.5, 4186.0, 12);
    const std::uint32_t hop = enhanced::hopSamples(rate);
    const auto steps = static_cast<std::uint32_t>(signal.size() / hop + 1);
    const KeyTracks one = tracksWithWorkers(signal, candidates, hop, steps, 1);
    // Four shares of the 400 steps: the loop starts again at steps 100,
    // 200 and 300, while the note holds.
    const KeyTracks four = tracksWithWorkers(signal, candidates, hop, steps, 4);
    EXPECT_EQ(one.rises.values(), four.rises.values());
    EXPECT_EQ(one.presences.values().size(), four.presences.values().size());
    EXPECT_EQ(one.flux, four.flux);

    const std::size_t key = static_cast<std::size_t>(a4 - candidates.lowestKey);
    const auto rise = [&](std::uint32_t step) { return riseOfByte(one.rises.at(step, key)); };
    const auto largestNear = [&](std::uint32_t step) { return std::max({rise(step - 1), rise(step), rise(step + 1)}); };
    const auto strike = static_cast<std::uint32_t>(std::lround(0.5 * rate / hop));
    const auto again = static_cast<std::uint32_t>(std::lround(4.1 * rate / hop));
    EXPECT_GT(largestNear(strike), 1.0f);
    EXPECT_GT(largestNear(again), 1.0f);
    const auto released = static_cast<std::uint32_t>(std::lround(7.5 * rate / hop));
    for (std::uint32_t step = strike + 4; step + 4 < released; ++step) {
        if (step + 4 >= again && step <= again + 3) continue;
        EXPECT_LT(rise(step), 0.1f * largestNear(again)) << "step " << step;
    }
}

} // namespace
