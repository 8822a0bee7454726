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

// A layer's units side by side: every count of vectors a target may keep
// apart (one to four of its widest and a remainder), each unit's sum in
// input order as a float loop makes it, then tanh.
TEST(VectorKernels, TanhLayerIsEachUnitsSumOnEveryTarget) {
    constexpr std::size_t inputCount = 7;
    std::vector<float> inputs(inputCount);
    for (std::size_t i = 0; i < inputCount; ++i) inputs[i] = 0.3f * static_cast<float>(i) - 0.8f;
    hwy::SetSupportedTargetsForTest(0);
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        for (const std::size_t units : {16u, 32u, 48u, 64u, 80u}) {
            std::vector<float> weights(inputCount * units);
            std::vector<float> bias(units);
            for (std::size_t k = 0; k < weights.size(); ++k) weights[k] = std::sin(0.7f * static_cast<float>(k));
            for (std::size_t h = 0; h < units; ++h) bias[h] = 0.05f * static_cast<float>(h % 9) - 0.2f;
            std::vector<float> out(units);
            enhanced::tanhLayer(inputs.data(), inputCount, weights.data(), bias.data(), units, out.data());
            for (std::size_t h = 0; h < units; ++h) {
                float sum = bias[h];
                for (std::size_t i = 0; i < inputCount; ++i) sum += inputs[i] * weights[i * units + h];
                EXPECT_NEAR(out[h], std::tanh(sum), 1e-6) << hwy::TargetName(target) << ", " << units << " units, unit " << h;
            }
        }
    }
    hwy::SetSupportedTargetsForTest(0);
}

} // namespace
