#pragma once

#include <cstddef>

// Dot products of the enhanced analysis in vector lanes, with the
// instruction set chosen at run time. Each lane keeps its own sum; the lane
// sums are added at the end.
namespace enhanced {

// The widest vector in floats any compiled target may use: arrays passed
// here are padded with zeros to a multiple of it.
constexpr std::size_t vectorPadding = 16;

// outputs[n] = sum over k < tapCount of taps[k] * input[n * factor + k], for
// n < outputCount; tapCount is a multiple of vectorPadding.
void filterAndKeep(const float* input, const float* taps, std::size_t tapCount, std::size_t factor, float* outputs,
                   std::size_t outputCount);

// The sums of samples[i] * first[i] and samples[i] * second[i] for
// i < count, count a multiple of vectorPadding.
void twoDots(const float* samples, const float* first, const float* second, std::size_t count, float& firstSum,
             float& secondSum);

// out[i] = the larger of a[i] and b[i], for i < count.
void pairwiseMax(const float* a, const float* b, float* out, std::size_t count);

// out[i] = log(1 + scale * in[i]) to about 3e-5 (in[i] >= 0), for i < count:
// the exponent of the argument and a polynomial of its mantissa.
void compressedLog(const float* in, float scale, float* out, std::size_t count);

// out[r * units + h] = tanh(bias[h] + the sum over i < inputCount of
// inputs[r * inputCount + i] * weights[i * units + h]), for r < rows and
// h < units, a multiple of vectorPadding: a layer of a network, its weights
// input-major, for rows of inputs at once. The sum runs over i in order in
// each lane, whatever the rows; tanh is a rational function, within 4e-7.
void tanhLayer(const float* inputs, std::size_t rows, std::size_t inputCount, const float* weights, const float* bias,
               std::size_t units, float* out);

// out[r * units + u] = bias[u] + the sum over i < inputCount of
// inputs[r * inputCount + i] * weights[u * inputCount + i], for r < rows and
// u < units: a layer without a squashing function, its weights unit-major,
// inputCount a multiple of vectorPadding. Each lane sums every lanes-th
// input in order; the lane sums are added at the end.
void linearLayer(const float* inputs, std::size_t rows, std::size_t inputCount, const float* weights, const float* bias,
                 std::size_t units, float* out);

} // namespace enhanced
