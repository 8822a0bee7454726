// The frame correlation, written once with Highway and compiled for every
// instruction set it supports; the best one for the processor is chosen at
// run time. Multiplies and adds stay separate operations (the project builds
// with -ffp-contract=off), so each lane rounds exactly as the scalar loop.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/CorrelationKernel.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <algorithm>
#include <chrono>
#include <cmath>

#include <unistd.h>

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

// Copies samples [from, from + length) of the frames of a block into
// columns: columns[j * width + lane] is sample from + j of frame first +
// lane, as a double; lanes past count hold 0.
void transposeBlock(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t first, std::size_t count,
                    std::size_t width, std::uint32_t from, std::uint32_t length, double* columns) {
    for (std::size_t lane = 0; lane < width; ++lane) {
        if (lane >= count) {
            for (std::uint32_t j = 0; j < length; ++j) columns[j * width + lane] = 0.0;
            continue;
        }
        const std::int16_t* frame = samples + static_cast<std::size_t>(first + lane) * frameLength + from;
        for (std::uint32_t j = 0; j < length; ++j) columns[j * width + lane] = static_cast<double>(frame[j]);
    }
}

// The sums so far of frames [first, first + count) (zero in lanes past
// count), or zero when the pass is the first.
template <class D>
hn::Vec<D> loadLanes(D d, const double* amplitudes, std::uint32_t first, std::size_t count, bool firstPass) {
    if (firstPass || count == 0) return hn::Zero(d);
    if (count == hn::Lanes(d)) return hn::LoadU(d, amplitudes + first);
    HWY_ALIGN double lanes[hn::MaxLanes(d)] = {};
    for (std::size_t lane = 0; lane < count; ++lane) lanes[lane] = amplitudes[first + lane];
    return hn::Load(d, lanes);
}

template <class D, class V>
void storeLanes(D d, V sums, double* amplitudes, std::uint32_t first, std::size_t count) {
    if (count == hn::Lanes(d)) {
        hn::StoreU(sums, d, amplitudes + first);
        return;
    }
    HWY_ALIGN double lanes[hn::MaxLanes(d)];
    hn::Store(sums, d, lanes);
    for (std::size_t lane = 0; lane < count; ++lane) amplitudes[first + lane] = lanes[lane];
}

// The part of a block a pass covers: samples [from, from + length) of frames
// [first, first + count), whose sums so far wait in the amplitudes unless
// the pass is the first.
struct Pass {
    std::uint32_t first;
    std::size_t count;
    std::uint32_t from;
    std::uint32_t length;
    bool isFirst() const { return from == 0; }
};

// Four bins over one pass: lane l of vector v holds frame first + v * N + l.
void correlateFourBins(const double* columns, const Pass& pass, const double* const* kernels,
                       double* const* amplitudes) {
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes(d);
    const std::size_t width = vectorsPerBlock * n;
    const std::size_t low = pass.count < n ? pass.count : n;
    const std::size_t high = pass.count - low;
    const std::uint32_t second = pass.first + static_cast<std::uint32_t>(n);
    const double* k0 = kernels[0] + pass.from;
    const double* k1 = kernels[1] + pass.from;
    const double* k2 = kernels[2] + pass.from;
    const double* k3 = kernels[3] + pass.from;
    auto s00 = loadLanes(d, amplitudes[0], pass.first, low, pass.isFirst());
    auto s01 = loadLanes(d, amplitudes[0], second, high, pass.isFirst());
    auto s10 = loadLanes(d, amplitudes[1], pass.first, low, pass.isFirst());
    auto s11 = loadLanes(d, amplitudes[1], second, high, pass.isFirst());
    auto s20 = loadLanes(d, amplitudes[2], pass.first, low, pass.isFirst());
    auto s21 = loadLanes(d, amplitudes[2], second, high, pass.isFirst());
    auto s30 = loadLanes(d, amplitudes[3], pass.first, low, pass.isFirst());
    auto s31 = loadLanes(d, amplitudes[3], second, high, pass.isFirst());
    for (std::uint32_t j = 0; j < pass.length; ++j) {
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
    storeLanes(d, s00, amplitudes[0], pass.first, low);
    storeLanes(d, s01, amplitudes[0], second, high);
    storeLanes(d, s10, amplitudes[1], pass.first, low);
    storeLanes(d, s11, amplitudes[1], second, high);
    storeLanes(d, s20, amplitudes[2], pass.first, low);
    storeLanes(d, s21, amplitudes[2], second, high);
    storeLanes(d, s30, amplitudes[3], pass.first, low);
    storeLanes(d, s31, amplitudes[3], second, high);
}

// One bin over one pass, for the bins left over after groups of four.
void correlateOneBin(const double* columns, const Pass& pass, const double* kernel, double* amplitudes) {
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes(d);
    const std::size_t width = vectorsPerBlock * n;
    const std::size_t low = pass.count < n ? pass.count : n;
    const std::uint32_t second = pass.first + static_cast<std::uint32_t>(n);
    const double* k = kernel + pass.from;
    auto s0 = loadLanes(d, amplitudes, pass.first, low, pass.isFirst());
    auto s1 = loadLanes(d, amplitudes, second, pass.count - low, pass.isFirst());
    for (std::uint32_t j = 0; j < pass.length; ++j) {
        const double* column = columns + j * width;
        const auto c = hn::Set(d, k[j]);
        s0 = hn::Add(hn::Mul(hn::Load(d, column), c), s0);
        s1 = hn::Add(hn::Mul(hn::Load(d, column + n), c), s1);
    }
    storeLanes(d, s0, amplitudes, pass.first, low);
    storeLanes(d, s1, amplitudes, second, pass.count - low);
}

std::size_t FramesPerBlock() {
    return vectorsPerBlock * hn::Lanes(hn::ScalableTag<double>());
}

// The samples of every frame are taken in passes of samplesPerPass: a
// block's columns of one pass stay in the first-level cache while the
// kernels of all bins over that pass stay in the second level, whichever
// the machine's sizes. Each lane's sum is stored between passes and taken
// up again, so it still adds its terms in ascending order.
void CorrelateFrames(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t firstFrame,
                     std::uint32_t lastFrame, const double* const* kernels, double* const* amplitudes,
                     std::size_t binCount, std::uint32_t samplesPerPass) {
    const std::size_t width = FramesPerBlock();
    const std::uint32_t passLength = std::clamp<std::uint32_t>(samplesPerPass, 1, std::max(frameLength, 1u));
    hwy::AlignedFreeUniquePtr<double[]> columns = hwy::AllocateAligned<double>(std::size_t{passLength} * width);
    for (std::uint32_t from = 0; from < frameLength; from += passLength) {
        const std::uint32_t length = std::min(passLength, frameLength - from);
        for (std::uint32_t first = firstFrame; first < lastFrame; first += static_cast<std::uint32_t>(width)) {
            const Pass pass{first, std::min<std::size_t>(width, lastFrame - first), from, length};
            transposeBlock(samples, frameLength, first, pass.count, width, from, length, columns.get());
            std::size_t bin = 0;
            for (; bin + binsPerPass <= binCount; bin += binsPerPass)
                correlateFourBins(columns.get(), pass, kernels + bin, amplitudes + bin);
            for (; bin < binCount; ++bin) correlateOneBin(columns.get(), pass, kernels[bin], amplitudes[bin]);
        }
    }
}

} // namespace HWY_NAMESPACE
} // namespace analysis
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace analysis {

HWY_EXPORT(CorrelateFrames);
HWY_EXPORT(FramesPerBlock);

CacheSizes machineCacheSizes() {
    // glibc reads these from the processor; some machines report 0 or -1.
    static const CacheSizes sizes = [] {
        const long level1 = ::sysconf(_SC_LEVEL1_DCACHE_SIZE);
        const long level2 = ::sysconf(_SC_LEVEL2_CACHE_SIZE);
        return CacheSizes{level1 > 0 ? static_cast<std::size_t>(level1) : std::size_t{32} << 10,
                          level2 > 0 ? static_cast<std::size_t>(level2) : std::size_t{512} << 10};
    }();
    return sizes;
}

std::uint32_t samplesPerPass(std::uint32_t frameLength, std::size_t binCount, const CacheSizes& caches) {
    // Half of each level for the data of a pass, the rest for whatever else
    // the core holds (the other stream, the stack, the sums).
    const std::size_t framesPerBlock = HWY_DYNAMIC_DISPATCH(FramesPerBlock)();
    const std::size_t byColumns = caches.level1Bytes / 2 / (framesPerBlock * sizeof(double));
    const std::size_t byKernels = caches.level2Bytes / 2 / (std::max<std::size_t>(binCount, 1) * sizeof(double));
    const std::size_t length = std::max<std::size_t>(8, std::min(byColumns, byKernels) / 8 * 8);
    return static_cast<std::uint32_t>(std::min<std::size_t>(length, std::max(frameLength, 1u)));
}

void correlateFrames(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t firstFrame,
                     std::uint32_t lastFrame, const double* const* kernels, double* const* amplitudes,
                     std::size_t binCount, const CacheSizes& caches, double trialMultiplyAdds) {
    const auto correlate = [&](std::uint32_t first, std::uint32_t last, std::uint32_t passLength) {
        HWY_DYNAMIC_DISPATCH(CorrelateFrames)(samples, frameLength, first, last, kernels, amplitudes, binCount,
                                              passLength);
    };
    const std::uint32_t fitted = samplesPerPass(frameLength, binCount, caches);
    const double perFrame = static_cast<double>(frameLength) * static_cast<double>(std::max<std::size_t>(binCount, 1));
    const auto trialFrames = static_cast<std::uint32_t>(std::ceil(trialMultiplyAdds / perFrame));
    // Caches the system reports do not tell everything (how fast the second
    // level feeds the first, what the prefetchers follow), so where the work
    // is long enough, the first frames are done both ways, in passes fitted
    // to the caches and in whole frames, and the faster way does the rest.
    // No work is wasted: every frame is correlated once.
    if (fitted >= frameLength || lastFrame - firstFrame < 16 * trialFrames) {
        correlate(firstFrame, lastFrame, fitted);
        return;
    }
    const auto timed = [&](std::uint32_t first, std::uint32_t passLength) {
        const auto start = std::chrono::steady_clock::now();
        correlate(first, first + trialFrames, passLength);
        return std::chrono::steady_clock::now() - start;
    };
    const auto inPasses = timed(firstFrame, fitted);
    const auto whole = timed(firstFrame + trialFrames, frameLength);
    correlate(firstFrame + 2 * trialFrames, lastFrame, inPasses <= whole ? fitted : frameLength);
}

} // namespace analysis
#endif
