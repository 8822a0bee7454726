#pragma once

#include <cstddef>
#include <cstdint>

namespace analysis {

// The data caches the correlation's passes are sized to.
struct CacheSizes {
    std::size_t level1Bytes;
    std::size_t level2Bytes;
};

// This machine's sizes as the system reports them (32 KiB and 512 KiB
// where it does not).
CacheSizes machineCacheSizes();

// Samples of each frame per pass for the instruction set chosen at run time:
// as many as keep a block's frames within half the first level and the
// kernels of every bin within half the second.
std::uint32_t samplesPerPass(std::uint32_t frameLength, std::size_t binCount, const CacheSizes& caches);

// Multiply-adds of one timed trial (see correlateFrames): about a
// millisecond of work, long enough for the clock, short beside the work it
// chooses for.
inline constexpr double defaultTrialMultiplyAdds = 1 << 24;

// Correlates frames [firstFrame, lastFrame) of samples (frame f starts at
// f * frameLength) with binCount kernels of frameLength values each:
//
//   amplitudes[b][f] = sum over ascending j of sample(f, j) * kernels[b][j]
//
// every sum kept as sample * kernel + sum, a multiply and then an add,
// exactly as a scalar loop would keep it. The instruction set is chosen at
// run time and the passes are sized to the caches. Where the work is
// sixteen trials or more, the first frames are correlated in fitted passes
// and in whole frames, timed, and the faster way does the rest. Every lane
// holds one frame's own sum in order, so the results depend on none of it.
void correlateFrames(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t firstFrame,
                     std::uint32_t lastFrame, const double* const* kernels, double* const* amplitudes,
                     std::size_t binCount, const CacheSizes& caches = machineCacheSizes(),
                     double trialMultiplyAdds = defaultTrialMultiplyAdds);

} // namespace analysis
