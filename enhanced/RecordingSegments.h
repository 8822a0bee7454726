#pragma once

#include <cstddef>
#include <cstdint>

// A long recording is analysed a segment at a time, so that what the
// analysis holds (the signal at the analysis rate, about 115 MB an hour,
// and the key x step tables, about 95 MB an hour) stays bounded however
// long the recording runs. Each segment is analysed with a margin of the
// music on either side, so that its notes near the cut hear what came
// before and after them as in one analysis of the whole; a segment reports
// only the notes that begin within it.
struct SegmentSettings {
    // Steps a segment reports: 10 minutes hold about 35 MB at their peak,
    // and a recording up to 10 minutes and one margin is analysed whole.
    double segmentSeconds = 600.0;
    // Analysed on either side and not reported. The note model reads a
    // second around a step and the largest strength of the second before;
    // a note's end is chosen within a few seconds of its start; 30 s hold
    // all but the longest organ pedals whole.
    double marginSeconds = 30.0;
};

// Where the segments lie, in analysis steps of hop samples.
class RecordingSegments {
public:
    RecordingSegments(std::uint32_t hopSamples, const SegmentSettings& settings = {});

    // One segment: the steps analysed and the steps whose notes it reports.
    struct Segment {
        std::uint32_t firstStep = 0;   // the first step analysed, a multiple of alignmentSteps()
        std::size_t firstSample = 0;   // its first sample
        double reportedFrom = 0.0;     // notes beginning at or after this step (-inf: any)
        double reportedTo = 0.0;       // and before this step (+inf: any)
    };
    // The index-th segment; last when no signal follows it.
    Segment segment(std::uint32_t index, bool last) const;
    // The samples the index-th segment needs before it can be analysed
    // when more follow: up to the end of its margin after.
    std::size_t samplesNeeded(std::uint32_t index) const;

    std::uint32_t segmentSteps() const { return segmentSteps_; }
    std::uint32_t marginSteps() const { return marginSteps_; }
    // Segments begin at multiples of this many steps, where a step meets a
    // block of the compact signal: the segment's signal is then the very
    // values an analysis of the whole would read.
    std::uint32_t alignmentSteps() const { return alignmentSteps_; }

private:
    std::uint32_t hop_;
    std::uint32_t alignmentSteps_;
    std::uint32_t segmentSteps_;
    std::uint32_t marginSteps_;
};
