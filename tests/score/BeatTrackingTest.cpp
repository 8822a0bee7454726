// Beats, meter, tempo map, note values and key on small made-up inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "score/BeatEnvelope.h"
#include "score/BeatTracking.h"
#include "score/KeyEstimation.h"
#include "score/MeterEstimation.h"
#include "score/Quantisation.h"
#include "score/TempoMap.h"

namespace {

constexpr double step = 0.02; // s, the enhanced analysis's hop

// An onset envelope with a peak at every given time and a little noise.
std::vector<float> envelope(const std::vector<double>& onsets, double seconds) {
    std::vector<float> values(static_cast<std::size_t>(seconds / step), 0.0f);
    unsigned state = 7;
    for (float& v : values) {
        state = state * 1103515245u + 12345u;
        v = 0.1f * static_cast<float>((state >> 16) % 100) / 100.0f;
    }
    for (double t : onsets) values[static_cast<std::size_t>(std::lround(t / step))] += 1.0f;
    return values;
}

TEST(BeatTracking, FindsASteadyAndADriftingTempo) {
    std::vector<double> steady, drifting;
    for (int i = 0; i < 40; ++i) steady.push_back(0.5 + 0.6 * i); // 100 per minute
    double t = 0.5;
    for (int i = 0; i < 40; ++i, t += 0.5 * (1 + 0.1 * std::sin(i / 6.0))) drifting.push_back(t);
    for (const auto* onsets : {&steady, &drifting}) {
        const BeatGrid grid = trackBeats(envelope(*onsets, onsets->back() + 1.0), step, {});
        int hits = 0;
        for (double beat : grid.beatSeconds)
            for (double onset : *onsets) hits += std::fabs(beat - onset) <= 0.07;
        EXPECT_GE(hits, 38) << (onsets == &steady ? "steady" : "drifting");
        EXPECT_LE(grid.beatSeconds.size(), onsets->size() + 2);
    }
    EXPECT_NEAR(trackBeats(envelope(steady, 25), step, {}).beatsPerMinute, 100, 3);
}

TEST(BeatTracking, TempoHintChoosesTheLevel) {
    std::vector<double> onsets;
    for (int i = 0; i < 40; ++i) onsets.push_back(0.5 + 0.5 * i); // 120 per minute
    BeatSettings settings;
    settings.tempoHint = 60;
    const BeatGrid grid = trackBeats(envelope(onsets, 21), step, settings);
    EXPECT_NEAR(grid.beatsPerMinute, 60, 0.5);
    ASSERT_GE(grid.beatSeconds.size(), 2u);
    EXPECT_NEAR(grid.beatSeconds[1] - grid.beatSeconds[0], 1.0, 0.07);
}

// Half and whole notes at 60 per minute have no onsets one beat apart, only
// two and four: the beat is still the one the prior prefers among the
// periods that explain them, not a tempo made up from the gaps.
TEST(BeatTracking, SparseOnsetsGiveTheBeatTheirMultiplesShare) {
    std::vector<double> onsets;
    double t = 0.5;
    for (int i = 0; i < 14; ++i, t += i % 3 == 0 ? 4.0 : 2.0) onsets.push_back(t);
    const BeatGrid grid = trackBeats(envelope(onsets, t + 1), step, {});
    EXPECT_NEAR(grid.beatsPerMinute, 60, 2);
}

// A slow melody whose flux also swings with its vibrato: the notes found
// set the beat.
TEST(BeatEnvelope, NotesFoundOutweighVibrato) {
    const double seconds = 40;
    std::vector<float> flux(static_cast<std::size_t>(seconds / step));
    for (std::size_t i = 0; i < flux.size(); ++i)
        flux[i] = 1.0f + 0.1f * static_cast<float>(std::sin(2 * 3.14159265358979 * i * step / 0.46));
    std::vector<TranscribedNote> notes;
    int count = 0;
    for (double t = 0.5; t < seconds - 1; t += ++count % 3 == 0 ? 4.0 : 2.0) {
        TranscribedNote n;
        n.startSeconds = t;
        n.loudness = 0.5;
        notes.push_back(n);
        for (int i = 0; i < 3; ++i) flux[static_cast<std::size_t>(std::lround(t / step)) + i] += 1.0f;
    }
    EXPECT_NEAR(trackBeats(beatEnvelope(flux, notes, step, {}), step, {}).beatsPerMinute, 60, 2);
    EXPECT_GT(trackBeats(beatEnvelope(flux, {}, step, {}), step, {}).beatsPerMinute, 100); // the vibrato alone
}

TEST(BeatTracking, FlatEnvelopeGivesNoTempoFromNothing) {
    EXPECT_TRUE(trackBeats({}, step, {}).beatSeconds.empty());
    // Envelopes just long enough for a tempo: every lag weighed lies inside.
    for (double seconds = 2.9; seconds < 3.3; seconds += step)
        EXPECT_GT(trackBeats(envelope({0.5, 1.0, 1.5, 2.0, 2.5}, seconds), step, {}).beatsPerMinute, 0) << seconds;
}

BeatGrid steadyGrid(int count, double first = 0.5, double period = 0.5) {
    BeatGrid grid;
    for (int i = 0; i < count; ++i) grid.beatSeconds.push_back(first + period * i);
    grid.beatsPerMinute = 60 / period;
    return grid;
}

TranscribedNote note(int key, double start, double end, double loudness = 0.5) {
    TranscribedNote n;
    n.key = key;
    n.startSeconds = start;
    n.endSeconds = end;
    n.loudness = loudness;
    return n;
}

// A bass on every third beat from beat 1 on: 3/4 with the downbeat on beat 1.
TEST(MeterEstimation, BassAndLongNotesMarkTheDownbeat) {
    const BeatGrid grid = steadyGrid(24);
    std::vector<TranscribedNote> notes;
    for (int i = 0; i < 24; ++i) {
        notes.push_back(note(72, grid.beatSeconds[i], grid.beatSeconds[i] + 0.4));
        if (i % 3 == 1) notes.push_back(note(43, grid.beatSeconds[i], grid.beatSeconds[i] + 1.4, 0.9));
    }
    const Meter meter = estimateMeter(grid, notes, {});
    EXPECT_EQ(meter.beatsPerBar, 3);
    EXPECT_EQ(meter.firstDownbeat, 1);
    MeterSettings hinted;
    hinted.beatsPerBarHint = 4;
    EXPECT_EQ(estimateMeter(grid, notes, hinted).beatsPerBar, 4);
}

// Every beat on a quarter note's tick, bars on the time signature, and
// real time kept; before the first beat, a lead-in bar.
TEST(TempoMap, BeatsOnQuartersAndRealTimeKept) {
    BeatGrid grid = steadyGrid(8, 0.3, 0.5);
    grid.beatSeconds[5] += 0.1; // a late beat: the tempo follows
    const BeatClock clock(grid);
    const TempoMap map(clock, Meter{4, 1}, 480);
    for (std::size_t i = 0; i < grid.beatSeconds.size(); ++i)
        EXPECT_EQ(map.tickAt(grid.beatSeconds[i]), 480 * 3 + 480 * i) << i; // beat 1 is the downbeat of bar 2
    EXPECT_EQ(map.tickAt(0.0), 0u);
    // Real time from the tempo changes equals the beats' times.
    double seconds = 0;
    std::uint32_t tick = 0, tempo = 500000;
    for (const TempoMap::Change& change : map.changes()) {
        seconds += (change.tick - tick) * tempo / 1e6 / 480;
        tick = change.tick;
        tempo = change.microsecondsPerQuarter;
    }
    seconds += (map.tickAt(grid.beatSeconds.back()) - tick) * tempo / 1e6 / 480;
    EXPECT_NEAR(seconds, grid.beatSeconds.back(), 1e-4);
}

struct ValueCase {
    const char* name;
    double start, end; // seconds, beats 0.5 s apart from 0.5 s
    std::int64_t units, length;
};

class QuantisationTest : public testing::TestWithParam<ValueCase> {};

TEST_P(QuantisationTest, NearestGridPointInRealTime) {
    const BeatClock clock(steadyGrid(16));
    const ValueCase& c = GetParam();
    const QuantisedNotes quantised = quantise({note(60, c.start, c.end)}, clock, Meter{4, 0});
    ASSERT_EQ(quantised.notes.size(), 1u);
    EXPECT_EQ(quantised.notes[0].start, c.units);
    EXPECT_EQ(quantised.notes[0].length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Values, QuantisationTest,
    testing::Values(ValueCase{"QuarterOnTheBeat", 1.01, 1.47, 12, 12},
                    ValueCase{"EighthAfterTheBeat", 1.24, 1.49, 18, 6},
                    ValueCase{"SixteenthLate", 1.14, 1.26, 15, 3},
                    ValueCase{"TripletEighth", 1.167, 1.333, 16, 4},
                    ValueCase{"HalfNote", 0.49, 1.45, 0, 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyEstimation, MajorAndMinorKeys) {
    const struct {
        std::vector<int> keys;
        int fifths;
        bool minor;
    } cases[] = {
        {{60, 62, 64, 65, 67, 69, 71, 72, 67, 64, 60, 60}, 0, false},     // C major
        {{62, 64, 66, 67, 69, 71, 73, 74, 69, 66, 62, 62}, 2, false},     // D major
        {{57, 59, 60, 62, 64, 65, 68, 69, 64, 60, 57, 57}, 0, true},      // A minor
        {{65, 67, 69, 70, 72, 74, 76, 77, 72, 69, 65, 65}, -1, false},    // F major
    };
    for (const auto& c : cases) {
        Score score;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            score.notes.push_back({c.keys[i], static_cast<std::int64_t>(i) * 12, i + 1 == c.keys.size() || c.keys[i] == c.keys[0] ? 48 : 12});
        estimateKey(score);
        EXPECT_EQ(score.fifths, c.fifths) << c.keys[0];
        EXPECT_EQ(score.minor, c.minor) << c.keys[0];
    }
}

} // namespace
