// The frame correlation, written once with Highway and compiled for every
// instruction set it supports; the best one for the processor is chosen at
// run time. Multiplies and adds stay separate operations (the project builds
// with -ffp-contract=off), so each lane rounds exactly as the scalar loop.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/CorrelationKernel.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/aligned_allocator.h>
#include <hwy/highway.h>

#include "analysis/CorrelationKernel.h"

HWY_BEFORE_NAMESPACE();
namespace analysis {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Frames of one block: two vectors of frames, so that four bins give eight
// independent sums in flight.
constexpr std::size_t vectorsPerBlock = 2;
constexpr std::size_t binsPerPass = 4;

// Copies the frames of a block into columns: columns[j * width + lane] is
// sample j of frame first + lane, as a double; lanes past count hold 0.
void transposeBlock(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t first, std::size_t count,
                    std::size_t width, double* columns) {
    for (std::size_t lane = 0; lane < width; ++lane) {
        if (lane >= count) {
            for (std::uint32_t j = 0; j < frameLength; ++j) columns[j * width + lane] = 0.0;
            continue;
        }
        const std::int16_t* frame = samples + static_cast<std::size_t>(first + lane) * frameLength;
        for (std::uint32_t j = 0; j < frameLength; ++j) columns[j * width + lane] = static_cast<double>(frame[j]);
    }
}

template <class D, class V>
void storeLanes(D d, V sums, double* amplitudes, std::uint32_t first, std::size_t count) {
    HWY_ALIGN double lanes[hn::MaxLanes(d)];
    hn::Store(sums, d, lanes);
    for (std::size_t lane = 0; lane < count; ++lane) amplitudes[first + lane] = lanes[lane];
}

// Four bins over one block: lane l of vector v holds frame first + v * N + l.
void correlateFourBins(const double* columns, std::uint32_t frameLength, const double* const* kernels,
                       double* const* amplitudes, std::uint32_t first, std::size_t count) {
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes(d);
    const std::size_t width = vectorsPerBlock * n;
    const double* k0 = kernels[0];
    const double* k1 = kernels[1];
    const double* k2 = kernels[2];
    const double* k3 = kernels[3];
    auto s00 = hn::Zero(d), s01 = hn::Zero(d), s10 = hn::Zero(d), s11 = hn::Zero(d);
    auto s20 = hn::Zero(d), s21 = hn::Zero(d), s30 = hn::Zero(d), s31 = hn::Zero(d);
    for (std::uint32_t j = 0; j < frameLength; ++j) {
        const double* column = columns + j * width;
        const auto x0 = hn::Load(d, column);
        const auto x1 = hn::Load(d, column + n);
        const auto c0 = hn::Set(d, k0[j]);
        const auto c1 = hn::Set(d, k1[j]);
        const auto c2 = hn::Set(d, k2[j]);
        const auto c3 = hn::Set(d, k3[j]);
        s00 = hn::Add(hn::Mul(x0, c0), s00);
        s01 = hn::Add(hn::Mul(x1, c0), s01);
        s10 = hn::Add(hn::Mul(x0, c1), s10);
        s11 = hn::Add(hn::Mul(x1, c1), s11);
        s20 = hn::Add(hn::Mul(x0, c2), s20);
        s21 = hn::Add(hn::Mul(x1, c2), s21);
        s30 = hn::Add(hn::Mul(x0, c3), s30);
        s31 = hn::Add(hn::Mul(x1, c3), s31);
    }
    const std::size_t low = count < n ? count : n;
    const std::size_t high = count - low;
    storeLanes(d, s00, amplitudes[0], first, low);
    storeLanes(d, s01, amplitudes[0], first + static_cast<std::uint32_t>(n), high);
    storeLanes(d, s10, amplitudes[1], first, low);
    storeLanes(d, s11, amplitudes[1], first + static_cast<std::uint32_t>(n), high);
    storeLanes(d, s20, amplitudes[2], first, low);
    storeLanes(d, s21, amplitudes[2], first + static_cast<std::uint32_t>(n), high);
    storeLanes(d, s30, amplitudes[3], first, low);
    storeLanes(d, s31, amplitudes[3], first + static_cast<std::uint32_t>(n), high);
}

// One bin over one block, for the bins left over after passes of four.
void correlateOneBin(const double* columns, std::uint32_t frameLength, const double* kernel, double* amplitudes,
                     std::uint32_t first, std::size_t count) {
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes(d);
    const std::size_t width = vectorsPerBlock * n;
    auto s0 = hn::Zero(d), s1 = hn::Zero(d);
    for (std::uint32_t j = 0; j < frameLength; ++j) {
        const double* column = columns + j * width;
        const auto c = hn::Set(d, kernel[j]);
        s0 = hn::Add(hn::Mul(hn::Load(d, column), c), s0);
        s1 = hn::Add(hn::Mul(hn::Load(d, column + n), c), s1);
    }
    const std::size_t low = count < n ? count : n;
    storeLanes(d, s0, amplitudes, first, low);
    storeLanes(d, s1, amplitudes, first + static_cast<std::uint32_t>(n), count - low);
}

void CorrelateFrames(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t firstFrame,
                     std::uint32_t lastFrame, const double* const* kernels, double* const* amplitudes,
                     std::size_t binCount) {
    const hn::ScalableTag<double> d;
    const std::size_t width = vectorsPerBlock * hn::Lanes(d);
    hwy::AlignedFreeUniquePtr<double[]> columns = hwy::AllocateAligned<double>(std::size_t{frameLength} * width);
    for (std::uint32_t first = firstFrame; first < lastFrame; first += static_cast<std::uint32_t>(width)) {
        const std::size_t count = std::min<std::size_t>(width, lastFrame - first);
        transposeBlock(samples, frameLength, first, count, width, columns.get());
        std::size_t bin = 0;
        for (; bin + binsPerPass <= binCount; bin += binsPerPass)
            correlateFourBins(columns.get(), frameLength, kernels + bin, amplitudes + bin, first, count);
        for (; bin < binCount; ++bin)
            correlateOneBin(columns.get(), frameLength, kernels[bin], amplitudes[bin], first, count);
    }
}

} // namespace HWY_NAMESPACE
} // namespace analysis
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace analysis {

HWY_EXPORT(CorrelateFrames);

void correlateFrames(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t firstFrame,
                     std::uint32_t lastFrame, const double* const* kernels, double* const* amplitudes,
                     std::size_t binCount) {
    HWY_DYNAMIC_DISPATCH(CorrelateFrames)(samples, frameLength, firstFrame, lastFrame, kernels, amplitudes, binCount);
}

} // namespace analysis
#endif
