#include "enhanced/Spectrum.h"

#include "enhanced/AnalysisFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// FFTW's planner is not thread-safe; plans are made one at a time.
std::mutex planning;

constexpr double pi = 3.14159265358979323846;

// Whether n has no prime factor above 7: the transform of such a length
// runs on the library's fast building blocks (a factor such as 23 would not).
bool isSmooth(std::uint32_t n) {
    for (std::uint32_t p : {2u, 3u, 5u, 7u})
        while (n % p == 0) n /= p;
    return n == 1;
}

} // namespace

std::uint32_t spectrumWindowLength(std::uint32_t sampleRate, double seconds) {
    const double wanted = seconds * sampleRate;
    const auto blocks = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(wanted / 64.0)));
    // The multiple of 64 samples nearest the wanted length whose count of
    // blocks is smooth (1 is, so the search ends).
    for (std::uint32_t d = 0;; ++d) {
        const std::uint32_t below = blocks > d ? blocks - d : 0;
        const std::uint32_t above = blocks + d;
        const bool belowFits = below > 0 && isSmooth(below);
        const bool aboveFits = isSmooth(above);
        if (belowFits && (!aboveFits || wanted - below * 64.0 <= above * 64.0 - wanted)) return below * 64;
        if (aboveFits) return above * 64;
    }
}

Spectrum::Spectrum(std::uint32_t sampleRate, std::uint32_t windowLength, std::uint32_t hop)
    : windowLength_(windowLength), fftLength_(enhanced::paddingFactor * windowLength), hop_(hop),
      binHz_(static_cast<double>(sampleRate) / fftLength_), window_(windowLength),
      magnitudes_(fftLength_ / 2 + 1) {
    for (std::uint32_t i = 0; i < windowLength; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * (i + 0.5) / windowLength));
    input_ = fftwf_alloc_real(fftLength_);
    output_ = fftwf_alloc_complex(fftLength_ / 2 + 1);
    if (!input_ || !output_) {
        fftwf_free(input_);
        fftwf_free(output_);
        throw std::bad_alloc();
    }
    {
        const std::lock_guard lock(planning);
        plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(fftLength_), input_, output_, FFTW_ESTIMATE);
    }
    // The padding stays zero: a real-to-complex transform keeps its input.
    std::memset(input_, 0, sizeof(float) * fftLength_);
}

Spectrum::~Spectrum() {
    {
        const std::lock_guard lock(planning);
        fftwf_destroy_plan(plan_);
    }
    fftwf_free(input_);
    fftwf_free(output_);
}

std::vector<float>& Spectrum::frame(const CompactSignal& signal, std::uint32_t frame) {
    const std::int64_t first = static_cast<std::int64_t>(frame) * hop_ - windowLength_ / 2;
    signal.copy(first, windowLength_, input_);
    for (std::uint32_t i = 0; i < windowLength_; ++i) input_[i] *= window_[i];
    return transformed();
}

std::vector<float>& Spectrum::transformed() {
    fftwf_execute(plan_);
    for (std::size_t b = 0; b < magnitudes_.size(); ++b)
        magnitudes_[b] = std::sqrt(output_[b][0] * output_[b][0] + output_[b][1] * output_[b][1]);
    return magnitudes_;
}

