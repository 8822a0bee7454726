/*
 * Cuts a recording into equal stretches of steps, each read from a margin before its start to a
 * margin past its end but reporting only its own stretch. Positions follow from the index alone.
 */
#include "enhanced/RecordingSegments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/CompactSignal.h"

namespace {

// seconds in steps, rounded to a positive multiple of unit.
std::uint32_t stepsOf(double seconds, std::uint32_t unit) {
    const double steps = seconds / enhanced::hopSeconds;
    // At least one unit, or every segment would start at step 0.
    const double units = std::clamp(std::round(steps / unit), 1.0, 1e6);
    return static_cast<std::uint32_t>(units) * unit;
}

} // namespace

// The alignment is the fewest steps filling whole blocks, so each firstSample starts a block:
// blocks of 64 with hop 48 would give 64 / 16 = 4 steps.
RecordingSegments::RecordingSegments(std::uint32_t hopSamples, const SegmentSettings& settings)
    : hop_(std::max<std::uint32_t>(1, hopSamples)),
      alignmentSteps_(static_cast<std::uint32_t>(CompactSignal::blockLength / std::gcd<std::size_t>(CompactSignal::blockLength, hop_))) {
    segmentSteps_ = stepsOf(settings.segmentSeconds, alignmentSteps_);
    marginSteps_ = stepsOf(settings.marginSeconds, alignmentSteps_);
    // Keeps the unsigned start - marginSteps_ from wrapping at index 1.
    marginSteps_ = std::min(marginSteps_, segmentSteps_);
}

RecordingSegments::Segment RecordingSegments::segment(std::uint32_t index, bool last) const {
    const double infinity = std::numeric_limits<double>::infinity();
    const std::uint64_t start = std::uint64_t{index} * segmentSteps_;
    Segment segment;
    segment.firstStep = static_cast<std::uint32_t>(index == 0 ? 0 : start - marginSteps_);
    segment.firstSample = std::size_t{segment.firstStep} * hop_;
    segment.reportedFrom = index == 0 ? -infinity : static_cast<double>(start);
    segment.reportedTo = last ? infinity : static_cast<double>(start + segmentSteps_);
    return segment;
}

std::size_t RecordingSegments::samplesNeeded(std::uint32_t index) const {
    // Counted from the recording's start, not from firstSample.
    return (std::size_t{index + 1} * segmentSteps_ + marginSteps_) * hop_;
}
