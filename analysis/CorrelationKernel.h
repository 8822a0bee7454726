#pragma once

#include <cstddef>
#include <cstdint>

namespace analysis {

// Correlates frames [firstFrame, lastFrame) of samples (frame f starts at
// f * frameLength) with binCount kernels of frameLength values each:
//
//   amplitudes[b][f] = sum over ascending j of sample(f, j) * kernels[b][j]
//
// every sum kept as sample * kernel + sum, a multiply and then an add,
// exactly as a scalar loop would keep it. The instruction set is chosen at
// run time; every lane holds one frame's own sum, so the results do not
// depend on it.
void correlateFrames(const std::int16_t* samples, std::uint32_t frameLength, std::uint32_t firstFrame,
                     std::uint32_t lastFrame, const double* const* kernels, double* const* amplitudes,
                     std::size_t binCount);

} // namespace analysis
