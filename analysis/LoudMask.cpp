// The loud-sample mask, one bit a sample, built a vector of samples at a
// time with Highway and the instruction set chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/LoudMask.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <bit>
#include <cstring>

#include <hwy/highway.h>

#include "analysis/LoudMask.h"

HWY_BEFORE_NAMESPACE();
namespace analysis {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One word of 64 samples: |s| > threshold exactly when s > threshold or
// s < -threshold, which needs no absolute value (|-32768| has no int16).
std::uint64_t loudWord(const std::int16_t* samples, std::int16_t threshold) {
    const hn::ScalableTag<std::int16_t> d;
    const std::size_t n = hn::Lanes(d);
    const auto above = hn::Set(d, threshold);
    const auto below = hn::Set(d, static_cast<std::int16_t>(-threshold));
    unsigned char bytes[8] = {};
    // Lanes come in whole bytes of mask bits for every target of 8 lanes or more.
    for (std::size_t i = 0; i < 64; i += n) {
        const auto v = hn::LoadU(d, samples + i);
        const auto loud = hn::Or(hn::Gt(v, above), hn::Lt(v, below));
        hn::StoreMaskBits(d, loud, bytes + i / 8);
    }
    std::uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = word << 8 | bytes[b];
    return word;
}

void MarkLoudSamples(const std::int16_t* samples, std::size_t count, std::int16_t threshold, std::uint64_t* words) {
    const hn::ScalableTag<std::int16_t> d;
    std::size_t word = 0;
    if (hn::Lanes(d) >= 8 && hn::Lanes(d) <= 64 && 64 % hn::Lanes(d) == 0)
        for (; (word + 1) * 64 <= count; ++word) words[word] = loudWord(samples + word * 64, threshold);
    for (std::size_t i = word * 64; i < count; i += 64, ++word) {
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < 64 && i + k < count; ++k) {
            const int s = samples[i + k];
            bits |= static_cast<std::uint64_t>(s > threshold || s < -threshold) << k;
        }
        words[word] = bits;
    }
}

} // namespace HWY_NAMESPACE
} // namespace analysis
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace analysis {

HWY_EXPORT(MarkLoudSamples);

void markLoudSamples(const std::int16_t* samples, std::size_t count, std::int16_t threshold, std::uint64_t* words) {
    HWY_DYNAMIC_DISPATCH(MarkLoudSamples)(samples, count, threshold, words);
}

} // namespace analysis
#endif
