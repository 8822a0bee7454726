/*
 * Vector loops for dot products, maxima, logarithms and small network layers, compiled once for
 * each instruction set the build targets. foreach_target.h includes this code again per target, so
 * the kernels exist in several copies, each in its own HWY_NAMESPACE. The block under HWY_ONCE is
 * compiled a single time: it tabulates the copies, and the lower-case functions jump to the one
 * that suits the processor. The kernels keep no state between calls. The dot-product and layer
 * loops have no scalar tail and rely on padded lengths, while PairwiseMax and CompressedLog take
 * any count.
 */
#undef HWY_TARGET_INCLUDE
// This path is what foreach_target.h includes again, so it has to change along with the file's
// name or folder.
#define HWY_TARGET_INCLUDE "enhanced/VectorKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "enhanced/VectorKernels.h"

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the current target's instructions
// enabled; a kernel placed outside the pair could not use them.
HWY_BEFORE_NAMESPACE();
namespace enhanced {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The loop over taps loads whole vectors, so tapCount must be a multiple of the lane count, and
// input must be readable up to (outputCount - 1) * factor + tapCount values. With 3 outputs,
// factor 2 and 16 taps, the last window starts at input[4] and the call reads input[0] to
// input[19].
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

// Both products share one pass, so each vector of samples is loaded once. The results are written
// only after the loop, and a count of 0 gives two zeros.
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

void PairwiseMax(const float* a, const float* b, float* out, std::size_t count) {
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    // Whole vectors only while they fit: with 8 lanes and a count of 19 this covers 0 to 15 and
    // the scalar loop takes 16 to 18. No padding is needed here.
    for (; i + lanes <= count; i += lanes) hn::StoreU(hn::Max(hn::LoadU(d, a + i), hn::LoadU(d, b + i)), d, out + i);
    for (; i < count; ++i) out[i] = a[i] < b[i] ? b[i] : a[i];
}

// The mantissa is 1 + t, t in [0, 1); log2(1 + t) by a least-squares
// polynomial. Multiplies and adds stay apart, as in the scalar form.
template <class D, class V>
V Log1pOf(D d, V x) {
    // Expects 1 + x to be positive, since the sign bit would otherwise end up in the exponent. For
    // x = 3 the sum is 4, its exponent field 129 gives 2, the mantissa gives t = 0, and the result
    // is 2 * 0.6931 = 1.386, the natural logarithm of 4.
    const hn::RebindToSigned<D> di;
    const auto bits = hn::BitCast(di, hn::Add(hn::Set(d, 1.0f), x));
    const auto exponent = hn::ConvertTo(d, hn::Sub(hn::ShiftRight<23>(bits), hn::Set(di, 127)));
    // Putting 127 in the exponent field keeps the mantissa but moves the number into [1, 2),
    // whatever its size was.
    const auto mantissaBits = hn::Or(hn::And(bits, hn::Set(di, 0x007FFFFF)), hn::Set(di, 0x3F800000));
    const auto t = hn::Sub(hn::BitCast(d, mantissaBits), hn::Set(d, 1.0f));
    // Each term carries a factor t, so x = 0 yields exactly 0. The coefficients add up to about
    // 1.00003, so the curve meets the next exponent almost without a step as t nears 1.
    auto p = hn::Mul(t, hn::Set(d, 0.04588388f));
    p = hn::Mul(t, hn::Add(hn::Set(d, -0.19441908f), p));
    p = hn::Mul(t, hn::Add(hn::Set(d, 0.41541926f), p));
    p = hn::Mul(t, hn::Add(hn::Set(d, -0.7086813f), p));
    p = hn::Mul(t, hn::Add(hn::Set(d, 1.44182572f), p));
    // The sum so far is a base-2 logarithm; the factor is ln 2 and makes it natural.
    return hn::Mul(hn::Add(exponent, p), hn::Set(d, 0.69314718f));
}

void CompressedLog(const float* in, float scale, float* out, std::size_t count) {
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto factor = hn::Set(d, scale);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) hn::StoreU(Log1pOf(d, hn::Mul(factor, hn::LoadU(d, in + i))), d, out + i);
    if (i < count) {
        // The tail through a full vector of zeros and the last values.
        float tail[hn::MaxLanes(d)] = {};
        // Copying the rest avoids loading past the end of in and storing past the end of out. With
        // 16 lanes and a count of 20, in[16] to in[19] go through tail[0] to tail[3]; the results
        // of the zero lanes are dropped.
        for (std::size_t k = i; k < count; ++k) tail[k - i] = in[k];
        float result[hn::MaxLanes(d)];
        hn::StoreU(Log1pOf(d, hn::Mul(factor, hn::LoadU(d, tail))), d, result);
        for (std::size_t k = i; k < count; ++k) out[k] = result[k - i];
    }
}

// tanh to within a few units in the last place of a float: a rational
// function of odd and even polynomials, clamped where tanh is +-1 in floats.
template <class D, class V>
V TanhOf(D d, V x) {
    // Without the clamp the ratio would leave the range of tanh for large arguments, as it follows
    // the function only inside these bounds.
    const auto clamped = hn::Min(hn::Max(x, hn::Set(d, -7.90531110763549805f)), hn::Set(d, 7.90531110763549805f));
    const auto x2 = hn::Mul(clamped, clamped);
    auto p = hn::Set(d, -2.76076847742355e-16f);
    p = hn::Add(hn::Mul(p, x2), hn::Set(d, 2.00018790482477e-13f));
    p = hn::Add(hn::Mul(p, x2), hn::Set(d, -8.60467152213735e-11f));
    p = hn::Add(hn::Mul(p, x2), hn::Set(d, 5.12229709037114e-08f));
    p = hn::Add(hn::Mul(p, x2), hn::Set(d, 1.48572235717979e-05f));
    p = hn::Add(hn::Mul(p, x2), hn::Set(d, 6.37261928875436e-04f));
    p = hn::Add(hn::Mul(p, x2), hn::Set(d, 4.89352455891786e-03f));
    // The one odd factor: the rest of p and all of q depend on the square alone, so the result
    // keeps the sign of x.
    p = hn::Mul(p, clamped);
    // The coefficients of q are all positive and x2 is not negative, so the divisor cannot reach
    // zero.
    auto q = hn::Set(d, 1.19825839466702e-06f);
    q = hn::Add(hn::Mul(q, x2), hn::Set(d, 1.18534705686654e-04f));
    q = hn::Add(hn::Mul(q, x2), hn::Set(d, 2.26843463243900e-03f));
    q = hn::Add(hn::Mul(q, x2), hn::Set(d, 4.89352518554385e-03f));
    return hn::Div(p, q);
}

// Count vectors of units from h on, for Rows rows of inputs (inputCount
// apart) into rows of out (units apart). Each unit's sum runs over the
// inputs in order, as one vector at a time would; the sums of other units
// and rows are independent, so they run side by side instead of waiting on
// one another, and each weight is loaded once for all the rows.
template <int Rows, int Count, class D>
void TanhBlock(D d, const float* inputs, std::size_t inputCount, const float* weights, const float* bias,
               std::size_t units, std::size_t h, float* out) {
    static_assert(Rows >= 1 && Rows <= 4 && Count >= 1 && Count <= 2);
    const std::size_t lanes = hn::Lanes(d);
    const auto b0 = hn::LoadU(d, bias + h);
    // With one vector, b1 merely repeats b0: loading at h + lanes could run past the end of bias.
    // The same holds for w1 and the weights.
    const auto b1 = Count > 1 ? hn::LoadU(d, bias + h + lanes) : b0;
    // The sums start from the bias, so nothing is added after the loop. Those outside Rows and
    // Count are neither updated nor stored.
    auto s00 = b0, s01 = b1, s10 = b0, s11 = b1, s20 = b0, s21 = b1, s30 = b0, s31 = b1;
    for (std::size_t i = 0; i < inputCount; ++i) {
        // Weights are input-major: this row holds input i's weight for every unit, and h selects
        // the units of this block.
        const float* row = weights + i * units + h;
        const auto w0 = hn::LoadU(d, row);
        const auto w1 = Count > 1 ? hn::LoadU(d, row + lanes) : w0;
        // One input value fills all lanes, so lane j gathers the sum of unit h + j and no adding
        // across lanes is needed.
        const auto x0 = hn::Set(d, inputs[i]);
        s00 = hn::Add(s00, hn::Mul(x0, w0));
        if constexpr (Count > 1) s01 = hn::Add(s01, hn::Mul(x0, w1));
        if constexpr (Rows > 1) {
            const auto x1 = hn::Set(d, inputs[inputCount + i]);
            s10 = hn::Add(s10, hn::Mul(x1, w0));
            if constexpr (Count > 1) s11 = hn::Add(s11, hn::Mul(x1, w1));
        }
        if constexpr (Rows > 2) {
            const auto x2 = hn::Set(d, inputs[2 * inputCount + i]);
            s20 = hn::Add(s20, hn::Mul(x2, w0));
            if constexpr (Count > 1) s21 = hn::Add(s21, hn::Mul(x2, w1));
        }
        if constexpr (Rows > 3) {
            const auto x3 = hn::Set(d, inputs[3 * inputCount + i]);
            s30 = hn::Add(s30, hn::Mul(x3, w0));
            if constexpr (Count > 1) s31 = hn::Add(s31, hn::Mul(x3, w1));
        }
    }
    // The squashing waits for the finished sums; r selects the row of out and v the vector within
    // the block.
    const auto store = [&](auto sum, std::size_t r, std::size_t v) {
        hn::StoreU(TanhOf(d, sum), d, out + r * units + h + v * lanes);
    };
    store(s00, 0, 0);
    if constexpr (Count > 1) store(s01, 0, 1);
    if constexpr (Rows > 1) {
        store(s10, 1, 0);
        if constexpr (Count > 1) store(s11, 1, 1);
    }
    if constexpr (Rows > 2) {
        store(s20, 2, 0);
        if constexpr (Count > 1) store(s21, 2, 1);
    }
    if constexpr (Rows > 3) {
        store(s30, 3, 0);
        if constexpr (Count > 1) store(s31, 3, 1);
    }
}

// Pairs of vectors first, then at most one single vector. That last call is full only because
// units is a multiple of the lane count: 48 units in 16 lanes run as 0 to 31, then 32 to 47.
template <int Rows, class D>
void TanhRows(D d, const float* inputs, std::size_t inputCount, const float* weights, const float* bias,
              std::size_t units, float* out) {
    const std::size_t lanes = hn::Lanes(d);
    std::size_t h = 0;
    for (; h + 2 * lanes <= units; h += 2 * lanes)
        TanhBlock<Rows, 2>(d, inputs, inputCount, weights, bias, units, h, out);
    if (h < units) TanhBlock<Rows, 1>(d, inputs, inputCount, weights, bias, units, h, out);
}

void TanhLayer(const float* inputs, std::size_t rows, std::size_t inputCount, const float* weights,
               const float* bias, std::size_t units, float* out) {
    const hn::ScalableTag<float> d;
    std::size_t r = 0;
    for (; r + 4 <= rows; r += 4)
        TanhRows<4>(d, inputs + r * inputCount, inputCount, weights, bias, units, out + r * units);
    // Rows is a template argument, so the remainder has to be turned into a constant here. For 7
    // rows, the loop does rows 0 to 3 and case 3 does rows 4 to 6.
    switch (rows - r) {
    case 3: TanhRows<3>(d, inputs + r * inputCount, inputCount, weights, bias, units, out + r * units); break;
    case 2: TanhRows<2>(d, inputs + r * inputCount, inputCount, weights, bias, units, out + r * units); break;
    case 1: TanhRows<1>(d, inputs + r * inputCount, inputCount, weights, bias, units, out + r * units); break;
    default: break;
    }
}

// Weights are unit-major here, unlike in TanhLayer, so each output is a dot product over adjacent
// weights. Both row and unitWeights are loaded in whole vectors, which is why inputCount must be
// padded.
void LinearLayer(const float* inputs, std::size_t rows, std::size_t inputCount, const float* weights,
                 const float* bias, std::size_t units, float* out) {
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t r = 0; r < rows; ++r) {
        const float* row = inputs + r * inputCount;
        for (std::size_t u = 0; u < units; ++u) {
            const float* unitWeights = weights + u * inputCount;
            auto sum = hn::Zero(d);
            for (std::size_t i = 0; i < inputCount; i += lanes)
                sum = hn::Add(sum, hn::Mul(hn::LoadU(d, row + i), hn::LoadU(d, unitWeights + i)));
            // The bias joins once, after the lanes are added; with no inputs the output is the
            // bias itself.
            out[r * units + u] = bias[u] + hn::GetLane(hn::SumOfLanes(d, sum));
        }
    }
}

} // namespace HWY_NAMESPACE
} // namespace enhanced
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace enhanced {

// Each export builds the table that HWY_DYNAMIC_DISPATCH looks up by the same name, so a new
// kernel needs an entry here before its wrapper.
HWY_EXPORT(FilterAndKeep);
HWY_EXPORT(TwoDots);
HWY_EXPORT(PairwiseMax);
HWY_EXPORT(CompressedLog);
HWY_EXPORT(TanhLayer);
HWY_EXPORT(LinearLayer);

void tanhLayer(const float* inputs, std::size_t rows, std::size_t inputCount, const float* weights, const float* bias,
               std::size_t units, float* out) {
    HWY_DYNAMIC_DISPATCH(TanhLayer)(inputs, rows, inputCount, weights, bias, units, out);
}

void linearLayer(const float* inputs, std::size_t rows, std::size_t inputCount, const float* weights,
                 const float* bias, std::size_t units, float* out) {
    HWY_DYNAMIC_DISPATCH(LinearLayer)(inputs, rows, inputCount, weights, bias, units, out);
}

void pairwiseMax(const float* a, const float* b, float* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(PairwiseMax)(a, b, out, count);
}

void compressedLog(const float* in, float scale, float* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(CompressedLog)(in, scale, out, count);
}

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
