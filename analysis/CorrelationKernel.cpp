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

// Frames of one block: two vectors. Bins of one group: eight where the
// target has 32 vector registers (sixteen sums, two columns and a broadcast
// fit), else four (eight sums in 16 registers).
constexpr std::size_t vectorsPerBlock = 2;
#if HWY_TARGET <= HWY_AVX3
constexpr std::size_t binsPerGroup = 8;
#else
constexpr std::size_t binsPerGroup = 4;
#endif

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

// A group of bins over one pass: two columns of frames against kBins
// kernel values a sample, each lane one frame's sum, so that 2 * kBins
// independent sums are in flight (more than the adder's latency needs) for
// two vector loads and kBins broadcasts a sample.
template <std::size_t kBins>
void correlateBins(const double* columns, const Pass& pass, const double* const* kernels, double* const* amplitudes) {
    const hn::ScalableTag<double> d;
    const std::size_t n = hn::Lanes(d);
    const std::size_t width = vectorsPerBlock * n;
    const double* k[kBins];
    hn::Vec<decltype(d)> sums[vectorsPerBlock][kBins];
    for (std::size_t v = 0; v < vectorsPerBlock; ++v) {
        const std::size_t offset = v * n;
        const std::size_t count = pass.count > offset ? std::min(n, pass.count - offset) : 0;
        for (std::size_t b = 0; b < kBins; ++b)
            sums[v][b] = loadLanes(d, amplitudes[b], pass.first + static_cast<std::uint32_t>(offset), count,
                                   pass.isFirst());
    }
    for (std::size_t b = 0; b < kBins; ++b) k[b] = kernels[b] + pass.from;
    for (std::uint32_t j = 0; j < pass.length; ++j) {
        const double* column = columns + j * width;
        hn::Vec<decltype(d)> x[vectorsPerBlock];
        for (std::size_t v = 0; v < vectorsPerBlock; ++v) x[v] = hn::Load(d, column + v * n);
        for (std::size_t b = 0; b < kBins; ++b) {
            const auto c = hn::Set(d, k[b][j]);
            for (std::size_t v = 0; v < vectorsPerBlock; ++v) sums[v][b] = hn::Add(hn::Mul(x[v], c), sums[v][b]);
        }
    }
    for (std::size_t v = 0; v < vectorsPerBlock; ++v) {
        const std::size_t offset = v * n;
        const std::size_t count = pass.count > offset ? std::min(n, pass.count - offset) : 0;
        for (std::size_t b = 0; b < kBins; ++b)
            storeLanes(d, sums[v][b], amplitudes[b], pass.first + static_cast<std::uint32_t>(offset), count);
    }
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
            for (; bin + binsPerGroup <= binCount; bin += binsPerGroup)
                correlateBins<binsPerGroup>(columns.get(), pass, kernels + bin, amplitudes + bin);
            for (; bin < binCount; ++bin) correlateBins<1>(columns.get(), pass, kernels + bin, amplitudes + bin);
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
