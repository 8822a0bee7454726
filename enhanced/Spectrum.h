#pragma once

#include <cstdint>
#include <vector>

#include <fftw3.h>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/CompactSignal.h"

// Short-time magnitude spectra of a recording: a Hann window of
// windowLength samples every hop samples, zero-padded to fftLength, each
// frame centred on its hop position. One Spectrum serves one thread.
class Spectrum {
public:
    Spectrum(std::uint32_t sampleRate, std::uint32_t windowLength, std::uint32_t hop);
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // The magnitudes (fftLength / 2 + 1 of them) of the frame centred on
    // sample frame * hop; the caller may change them until the next frame.
    std::vector<float>& frame(const CompactSignal& signal, std::uint32_t frame);

    double binHz() const { return binHz_; }
    std::uint32_t binCount() const { return static_cast<std::uint32_t>(magnitudes_.size()); }

private:
    std::vector<float>& transformed();

    std::uint32_t windowLength_;
    std::uint32_t fftLength_;
    std::uint32_t hop_;
    double binHz_;
    std::vector<float> window_;
    float* input_;
    fftwf_complex* output_;
    fftwf_plan plan_;
    std::vector<float> magnitudes_;
};

// Window length for a sample rate: a window of seconds (the analysis
// window unless told), rounded to a length the transform handles fast.
std::uint32_t spectrumWindowLength(std::uint32_t sampleRate, double seconds = enhanced::windowSeconds);
