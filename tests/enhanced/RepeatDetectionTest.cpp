#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "enhanced/Decimation.h"
#include "enhanced/RepeatDetection.h"

namespace {

constexpr std::uint32_t rate = 16000;
constexpr std::uint32_t hop = 320; // 20 ms steps
constexpr double pi = 3.14159265358979323846;

double keyHz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// A steady organ-like tone from start to end (10 ms attack, 300 ms
// release), its partials starting at phase.
void addTone(std::vector<float>& samples, int key, double start, double end, double phase) {
    const double amplitudes[] = {1.0, 0.5, 0.3, 0.2};
    for (std::size_t i = static_cast<std::size_t>(start * rate); i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate - start;
        const double envelope = std::min(1.0, t / 0.01) * std::clamp(1.0 - (t - (end - start)) / 0.3, 0.0, 1.0);
        if (envelope <= 0.0 && t > end - start) break;
        for (int h = 0; h < 4; ++h)
            samples[i] += static_cast<float>(3000.0 * envelope * amplitudes[h] *
                                             std::sin(2.0 * pi * keyHz(key) * (h + 1) * t + phase * (h + 1)));
    }
}

// A struck tone (a piano's) that dies away from start, stopped at end.
void addStruckTone(std::vector<float>& samples, int key, double start, double end) {
    const double amplitudes[] = {1.0, 0.5, 0.3, 0.2};
    const auto last = std::min(samples.size(), static_cast<std::size_t>(end * rate));
    for (std::size_t i = static_cast<std::size_t>(start * rate); i < last; ++i) {
        const double t = static_cast<double>(i) / rate - start;
        const double envelope = std::min(1.0, t / 0.005) * std::exp(-t / 0.4);
        for (int h = 0; h < 4; ++h)
            samples[i] += static_cast<float>(3000.0 * envelope * amplitudes[h] * std::sin(2.0 * pi * keyHz(key) * (h + 1) * t));
    }
}

TrackedNote noteOf(int key, double start, double end) {
    return {key, start / 0.02, static_cast<std::uint32_t>(std::ceil(start / 0.02)),
            static_cast<std::uint32_t>(end / 0.02) - 1, 1.0f};
}

// Key 60 sounds from 0.3 s to 2.3 s under a chord change at 1.3 s; either
// played again at 1.3 s (a new tone, whose third partial meets the fading
// old one's in opposite phase) or held through.
std::vector<TrackedNote> transcribeChange(bool playedAgain) {
    DecimatedSignal signal;
    signal.sampleRate = rate;
    signal.samples.assign(rate * 3, 0.0f);
    if (playedAgain) {
        addTone(signal.samples, 60, 0.3, 1.3, 0.0);
        addTone(signal.samples, 60, 1.3, 2.3, 1.0);
    } else {
        addTone(signal.samples, 60, 0.3, 2.3, 0.0);
    }
    addTone(signal.samples, 67, 0.3, 1.3, 0.5);
    addTone(signal.samples, 65, 1.3, 2.3, 1.0);
    std::vector<TrackedNote> notes = {noteOf(60, 0.3, 2.3), noteOf(67, 0.3, 1.3), noteOf(65, 1.3, 2.3)};
    splitRepeatedNotes(notes, {0.3 / 0.02, 1.3 / 0.02}, compacted(signal.samples, signal.sampleRate), hop);
    return notes;
}

} // namespace

TEST(RepeatedNotes, APlayedAgainNoteIsSplitAtTheChordChange) {
    const std::vector<TrackedNote> notes = transcribeChange(true);
    ASSERT_EQ(notes.size(), 4u);
    std::vector<double> starts;
    for (const TrackedNote& note : notes)
        if (note.key == 60) starts.push_back(note.onsetStep * 0.02);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], 0.3, 1e-9);
    EXPECT_NEAR(starts[1], 1.3, 1e-9);
}

TEST(RepeatedNotes, AHeldNoteStaysWhole) {
    EXPECT_EQ(transcribeChange(false).size(), 3u);
}

// A melody struck on one key twice in a row (0.3 s and 1.3 s), then three
// other keys. No other note begins where the key is struck again: that
// onset shows the repeat only if the recording's other onsets are where
// notes begin, not among the many a flute's breath gives.
TEST(RepeatedNotes, ANoteStruckAgainAloneIsSplitWhereOnsetsAreReliable) {
    DecimatedSignal signal;
    signal.sampleRate = rate;
    signal.samples.assign(rate * 4, 0.0f);
    addStruckTone(signal.samples, 60, 0.3, 1.3);
    addStruckTone(signal.samples, 60, 1.3, 2.3);
    addStruckTone(signal.samples, 62, 2.3, 2.8);
    addStruckTone(signal.samples, 64, 2.8, 3.3);
    addStruckTone(signal.samples, 65, 3.3, 3.8);
    const std::vector<TrackedNote> melody = {noteOf(60, 0.3, 2.3), noteOf(62, 2.3, 2.8), noteOf(64, 2.8, 3.3),
                                             noteOf(65, 3.3, 3.8)};
    const std::vector<double> reliable = {0.3 / 0.02, 1.3 / 0.02, 2.3 / 0.02, 2.8 / 0.02, 3.3 / 0.02};
    std::vector<double> unreliable = reliable;
    for (double extra : {0.7, 1.0, 1.7, 2.0, 2.55, 3.05, 3.55}) unreliable.push_back(extra / 0.02);
    std::sort(unreliable.begin(), unreliable.end());

    const auto struckOn60 = [&](const std::vector<double>& onsets) {
        std::vector<TrackedNote> notes = melody;
        splitRepeatedNotes(notes, onsets, compacted(signal.samples, signal.sampleRate), hop);
        std::vector<double> starts;
        for (const TrackedNote& note : notes)
            if (note.key == 60) starts.push_back(note.onsetStep * 0.02);
        return starts;
    };
    const std::vector<double> split = struckOn60(reliable);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_NEAR(split[1], 1.3, 1e-9);
    EXPECT_EQ(struckOn60(unreliable).size(), 1u);
}

// A held tone found as two notes (the track lost some frames) is one note;
// a tone struck again after the same gap stays two.
TEST(RepeatedNotes, AHeldNoteFoundAgainAfterAGapIsJoined) {
    const auto notesAfter = [](bool struckAgain) {
        DecimatedSignal signal;
        signal.sampleRate = rate;
        signal.samples.assign(rate * 3, 0.0f);
        if (struckAgain) {
            addStruckTone(signal.samples, 60, 0.3, 1.4);
            addStruckTone(signal.samples, 60, 1.4, 2.3);
        } else {
            addTone(signal.samples, 60, 0.3, 2.3, 0.0);
        }
        std::vector<TrackedNote> notes = {noteOf(60, 0.3, 1.2), noteOf(60, 1.4, 2.3)};
        splitRepeatedNotes(notes, {0.3 / 0.02, 1.4 / 0.02}, compacted(signal.samples, signal.sampleRate), hop);
        return notes.size();
    };
    EXPECT_EQ(notesAfter(false), 1u);
    EXPECT_EQ(notesAfter(true), 2u);
}
