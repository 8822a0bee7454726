#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "enhanced/VectorKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "enhanced/VectorKernels.h"

HWY_BEFORE_NAMESPACE();
namespace enhanced {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void FilterAndKeep(const float* input, const float* taps, std::size_t tapCount, std::size_t factor, float* outputs,
                   std::size_t outputCount) {
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t n = 0; n < outputCount; ++n) {
        const float* window = input + n * factor;
        auto sum = hn::Zero(d);
        for (std::size_t k = 0; k < tapCount; k += lanes)
            sum = hn::Add(sum, hn::Mul(hn::LoadU(d, taps + k), hn::LoadU(d, window + k)));
        outputs[n] = hn::GetLane(hn::SumOfLanes(d, sum));
    }
}

void TwoDots(const float* samples, const float* first, const float* second, std::size_t count, float& firstSum,
             float& secondSum) {
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes(d);
    auto a = hn::Zero(d);
    auto b = hn::Zero(d);
    for (std::size_t i = 0; i < count; i += lanes) {
        const auto s = hn::LoadU(d, samples + i);
        a = hn::Add(a, hn::Mul(s, hn::LoadU(d, first + i)));
        b = hn::Add(b, hn::Mul(s, hn::LoadU(d, second + i)));
    }
    firstSum = hn::GetLane(hn::SumOfLanes(d, a));
    secondSum = hn::GetLane(hn::SumOfLanes(d, b));
}

} // namespace HWY_NAMESPACE
} // namespace enhanced
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace enhanced {

HWY_EXPORT(FilterAndKeep);
HWY_EXPORT(TwoDots);

void filterAndKeep(const float* input, const float* taps, std::size_t tapCount, std::size_t factor, float* outputs,
                   std::size_t outputCount) {
    HWY_DYNAMIC_DISPATCH(FilterAndKeep)(input, taps, tapCount, factor, outputs, outputCount);
}

void twoDots(const float* samples, const float* first, const float* second, std::size_t count, float& firstSum,
             float& secondSum) {
    HWY_DYNAMIC_DISPATCH(TwoDots)(samples, first, second, count, firstSum, secondSum);
}

} // namespace enhanced
#endif
