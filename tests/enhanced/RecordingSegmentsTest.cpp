// Segments of a long recording: their reported steps follow one another
// without a gap or an overlap, each analysed with its margins, starting
// where a step meets a block of the compact signal; a part of the compact
// signal and what is left after forgetting hold the very same values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/CompactSignal.h"
#include "enhanced/RecordingSegments.h"

namespace {

TEST(RecordingSegments, ReportEveryStepOnceWithMarginsOnBlockBoundaries) {
    const double infinity = std::numeric_limits<double>::infinity();
    // 280: 14 kHz; 160: 8 kHz; 441: 22.05 kHz (a hop prime to the blocks).
    for (std::uint32_t hop : {280u, 160u, 441u}) {
        const RecordingSegments segments(hop, SegmentSettings{60.0, 5.0});
        const std::uint32_t unit = segments.alignmentSteps();
        EXPECT_EQ(std::size_t{unit} * hop % CompactSignal::blockLength, 0u) << hop;
        EXPECT_EQ(segments.segmentSteps() % unit, 0u);
        EXPECT_NEAR(segments.segmentSteps() * enhanced::hopSeconds, 60.0, unit * enhanced::hopSeconds);
        EXPECT_NEAR(segments.marginSteps() * enhanced::hopSeconds, 5.0, unit * enhanced::hopSeconds);

        EXPECT_EQ(segments.segment(0, false).reportedFrom, -infinity);
        EXPECT_EQ(segments.segment(0, true).reportedTo, infinity);
        for (std::uint32_t index = 0; index < 4; ++index) {
            const RecordingSegments::Segment segment = segments.segment(index, false);
            const RecordingSegments::Segment next = segments.segment(index + 1, false);
            EXPECT_EQ(segment.reportedTo, next.reportedFrom) << hop << " " << index;
            EXPECT_EQ(segment.firstSample, std::size_t{segment.firstStep} * hop);
            EXPECT_EQ(segment.firstSample % CompactSignal::blockLength, 0u);
            EXPECT_EQ(next.reportedFrom - next.firstStep, segments.marginSteps());
            // Analysed to a margin past what it reports.
            EXPECT_EQ(segments.samplesNeeded(index), (static_cast<std::size_t>(segment.reportedTo) + segments.marginSteps()) * hop);
            EXPECT_EQ(segments.segment(index + 1, true).reportedTo, infinity);
        }
    }
}

TEST(CompactSignal, APartAndWhatIsLeftHoldTheSameValues) {
    std::vector<float> samples(10 * CompactSignal::blockLength + 100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin(0.01 * i) * (1.0 + i % 7) * (i < 600 ? 1e-3 : 1.0));
    const CompactSignal whole = compacted(samples, 16000);
    const std::vector<float> values = whole.values();
    const auto slice = [&](std::size_t first, std::size_t count) {
        return std::vector<float>(values.begin() + first, values.begin() + first + count);
    };
    const std::size_t block = CompactSignal::blockLength;
    // Ending within a sealed block, ending in the unsealed tail, all of it.
    for (const auto& [first, count] : {std::pair{2 * block, 3 * block + 17}, std::pair{7 * block, 3 * block + 100},
                                      std::pair{std::size_t{0}, samples.size()}}) {
        const CompactSignal part = whole.part(first, count);
        EXPECT_EQ(part.sampleRate, 16000u);
        EXPECT_EQ(part.values(), slice(first, count)) << first << " " << count;
        // A part past its end reads zeros, as the whole does past its own.
        std::vector<float> beyond(4, 1.0f);
        part.copy(static_cast<std::int64_t>(count) - 2, 4, beyond.data());
        EXPECT_EQ(beyond[2], 0.0f);
        EXPECT_EQ(beyond[3], 0.0f);
    }
    CompactSignal rest = whole;
    rest.forget(4 * block);
    EXPECT_EQ(rest.values(), slice(4 * block, samples.size() - 4 * block));
    // It goes on taking values after forgetting.
    rest.append(samples.data(), 300);
    EXPECT_EQ(rest.size(), samples.size() - 4 * block + 300);
}

} // namespace
