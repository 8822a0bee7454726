// The vector kernels give the same sums on every instruction set the build
// carries that this machine runs, not only on the one it would choose.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhanced/VectorKernels.h"

namespace {

// A layer for rows of inputs at once: every count of vectors and rows a
// target may keep apart (blocks of four rows and two vectors, and what is
// left), each unit's sum in input order as a float loop makes it, then tanh.
TEST(VectorKernels, TanhLayerIsEachUnitsSumOnEveryTarget) {
    constexpr std::size_t inputCount = 7;
    constexpr std::size_t mostRows = 7;
    std::vector<float> inputs(mostRows * inputCount);
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = std::cos(1.3f * static_cast<float>(i));
    hwy::SetSupportedTargetsForTest(0);
    struct Restore {
        ~Restore() { hwy::SetSupportedTargetsForTest(0); } // whatever fails, later tests run as chosen
    } restore;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        for (const std::size_t units : {16u, 32u, 48u, 64u, 80u}) {
            std::vector<float> weights(inputCount * units);
            std::vector<float> bias(units);
            for (std::size_t k = 0; k < weights.size(); ++k) weights[k] = std::sin(0.7f * static_cast<float>(k));
            for (std::size_t h = 0; h < units; ++h) bias[h] = 0.05f * static_cast<float>(h % 9) - 0.2f;
            for (std::size_t rows = 1; rows <= mostRows; ++rows) {
                std::vector<float> out(rows * units);
                enhanced::tanhLayer(inputs.data(), rows, inputCount, weights.data(), bias.data(), units, out.data());
                for (std::size_t r = 0; r < rows; ++r)
                    for (std::size_t h = 0; h < units; ++h) {
                        float sum = bias[h];
                        for (std::size_t i = 0; i < inputCount; ++i)
                            sum += inputs[r * inputCount + i] * weights[i * units + h];
                        ASSERT_NEAR(out[r * units + h], std::tanh(sum), 1e-6)
                            << hwy::TargetName(target) << ", " << rows << " rows of " << units << " units: row " << r
                            << ", unit " << h;
                    }
            }
        }
    }
}

// The output layer: unit-major weights, the sum in lanes, for input counts
// of one to four widest vectors, on every target, against the sum in doubles.
TEST(VectorKernels, LinearLayerIsEachUnitsSumOnEveryTarget) {
    constexpr std::size_t units = 3;
    constexpr std::size_t rows = 3;
    hwy::SetSupportedTargetsForTest(0);
    struct Restore {
        ~Restore() { hwy::SetSupportedTargetsForTest(0); }
    } restore;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        for (std::size_t inputCount = enhanced::vectorPadding; inputCount <= 4 * enhanced::vectorPadding;
             inputCount += enhanced::vectorPadding) {
            std::vector<float> inputs(rows * inputCount);
            std::vector<float> weights(units * inputCount);
            for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = std::cos(1.3f * static_cast<float>(i));
            for (std::size_t k = 0; k < weights.size(); ++k) weights[k] = std::sin(0.7f * static_cast<float>(k));
            const float bias[units] = {0.5f, -1.0f, 2.0f};
            float out[rows * units];
            enhanced::linearLayer(inputs.data(), rows, inputCount, weights.data(), bias, units, out);
            for (std::size_t r = 0; r < rows; ++r)
                for (std::size_t u = 0; u < units; ++u) {
                    double sum = bias[u];
                    for (std::size_t i = 0; i < inputCount; ++i)
                        sum += double{inputs[r * inputCount + i]} * weights[u * inputCount + i];
                    ASSERT_NEAR(out[r * units + u], sum, 1e-5)
                        << hwy::TargetName(target) << ", " << inputCount << " inputs: row " << r << ", unit " << u;
                }
        }
    }
}

} // namespace
