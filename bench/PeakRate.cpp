/*
 * Measures how many multiply-adds a second one core reaches. Highway compiles the kernel once for
 * each instruction set, and the measuring function, compiled once, calls the chosen version
 * through dynamic dispatch. It times repeated runs in both loop shapes and returns the best rate
 * with the name of the instruction set.
 */
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again through this path for each further target, so it must
// be defined before that header and follow the file if it moves.
#define HWY_TARGET_INCLUDE "bench/PeakRate.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <chrono>

#include <hwy/highway.h>

#include "bench/PeakRate.h"

HWY_BEFORE_NAMESPACE();
namespace peak {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Eight independent sums a step, in one of two shapes: four vectors times
// two broadcast coefficients, or one vector times eight (machines differ in
// which keeps their multipliers and adders busier; the faster one counts).
// Few enough registers for AVX2. Returns the multiply-adds done (lanes
// counted).
double Run(std::size_t steps, const double* coefficients, bool eightCoefficients, double* sink) {
    const hn::ScalableTag<double> d;
    const auto x0 = hn::Set(d, 1.0), x1 = hn::Set(d, 1.5), x2 = hn::Set(d, 2.0), x3 = hn::Set(d, 2.5);
    // Each sum waits for its own previous value; eight separate chains let the processor overlap
    // their additions.
    auto s0 = hn::Zero(d), s1 = hn::Zero(d), s2 = hn::Zero(d), s3 = hn::Zero(d);
    auto t0 = hn::Zero(d), t1 = hn::Zero(d), t2 = hn::Zero(d), t3 = hn::Zero(d);
    if (eightCoefficients) {
        for (std::size_t i = 0; i < steps; ++i) {
            // The offset stops at 31, so the highest index read is 31 + 7 = 38, within the 64
            // coefficients.
            const double* c = coefficients + (i & 31);
            s0 = hn::Add(hn::Mul(x0, hn::Set(d, c[0])), s0);
            s1 = hn::Add(hn::Mul(x0, hn::Set(d, c[1])), s1);
            s2 = hn::Add(hn::Mul(x0, hn::Set(d, c[2])), s2);
            s3 = hn::Add(hn::Mul(x0, hn::Set(d, c[3])), s3);
            t0 = hn::Add(hn::Mul(x0, hn::Set(d, c[4])), t0);
            t1 = hn::Add(hn::Mul(x0, hn::Set(d, c[5])), t1);
            t2 = hn::Add(hn::Mul(x0, hn::Set(d, c[6])), t2);
            t3 = hn::Add(hn::Mul(x0, hn::Set(d, c[7])), t3);
        }
    } else {
        for (std::size_t i = 0; i < steps; ++i) {
            const auto c0 = hn::Set(d, coefficients[i & 63]);
            const auto c1 = hn::Set(d, coefficients[(i + 1) & 63]);
            s0 = hn::Add(hn::Mul(x0, c0), s0);
            s1 = hn::Add(hn::Mul(x1, c0), s1);
            s2 = hn::Add(hn::Mul(x2, c0), s2);
            s3 = hn::Add(hn::Mul(x3, c0), s3);
            t0 = hn::Add(hn::Mul(x0, c1), t0);
            t1 = hn::Add(hn::Mul(x1, c1), t1);
            t2 = hn::Add(hn::Mul(x2, c1), t2);
            t3 = hn::Add(hn::Mul(x3, c1), t3);
        }
    }
    // Joining all eight sums makes each one count towards the result, so the compiler cannot drop
    // any as unused.
    const auto all = hn::Add(hn::Add(hn::Add(s0, s1), hn::Add(s2, s3)), hn::Add(hn::Add(t0, t1), hn::Add(t2, t3)));
    *sink = hn::GetLane(all);
    // With four lanes, 2^23 steps count as 2^23 * 8 * 4 = 268,435,456 multiply-adds.
    return static_cast<double>(steps) * 8.0 * static_cast<double>(hn::Lanes(d));
}

const char* Target() { return hwy::TargetName(HWY_TARGET); }

} // namespace HWY_NAMESPACE
} // namespace peak
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace peak {
// The exports build the tables that the dynamic dispatch below looks up, so they must come before
// it.
HWY_EXPORT(Run);
HWY_EXPORT(Target);
} // namespace peak

PeakRate measurePeakRate() {
    double coefficients[64];
    for (int i = 0; i < 64; ++i) coefficients[i] = 1e-3 * (1 + i % 7);
    double sink = 0.0;
    HWY_DYNAMIC_DISPATCH(peak::Run)(1 << 20, coefficients, false, &sink); // warm up the clock
    double best = 0.0;
    // Even repeats use two coefficients and odd ones eight, five runs each. The highest rate is
    // kept because interruptions only slow a run down.
    for (int repeat = 0; repeat < 10; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        const double done =
            HWY_DYNAMIC_DISPATCH(peak::Run)(std::size_t{1} << 23, coefficients, repeat % 2 == 1, &sink);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::max(best, done / elapsed.count());
    }
    volatile double keep = sink;
    (void)keep;
    return {HWY_DYNAMIC_DISPATCH(peak::Target)(), best};
}
#endif
