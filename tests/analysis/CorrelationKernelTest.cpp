// The vector correlation against the scalar loop it replaces, on every
// instruction set this build carries and this processor runs, with frame and
// bin counts that leave partial vectors and partial groups of four bins, and
// cache sizes that split the frames into passes with a shorter last one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <hwy/targets.h>

#include "analysis/CorrelationKernel.h"

namespace {

struct Correlation {
    std::vector<std::int16_t> samples;
    std::vector<std::vector<double>> kernels;
};

Correlation makeCorrelation(std::uint32_t frameLength, std::uint32_t frames, std::uint32_t bins, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    Correlation c;
    c.samples.resize(std::size_t{frameLength} * frames);
    for (std::int16_t& s : c.samples) s = static_cast<std::int16_t>(sample(random));
    for (std::uint32_t b = 0; b < bins; ++b) {
        std::vector<double> kernel(frameLength);
        for (std::uint32_t j = 0; j < frameLength; ++j)
            kernel[j] = std::cos(6.2831853072 * (97.0 + 31.3 * b) * static_cast<double>(j) / 8000.0) * 1.0;
        c.kernels.push_back(kernel);
    }
    return c;
}

double scalarSum(const Correlation& c, std::uint32_t frameLength, std::uint32_t frame, std::uint32_t bin) {
    double sum = 0.0;
    for (std::uint32_t j = 0; j < frameLength; ++j)
        sum = static_cast<double>(c.samples[std::size_t{frame} * frameLength + j]) * c.kernels[bin][j] + sum;
    return sum;
}

TEST(CorrelationKernel, EveryTargetAndBlockingGivesTheScalarSumsBitForBit) {
    constexpr std::uint32_t frameLength = 331;
    const analysis::CacheSizes blockings[] = {analysis::machineCacheSizes(), {1024, 4096}, {32768, 20000}};
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        for (const analysis::CacheSizes& caches : blockings) {
            for (std::uint32_t frames : {1u, 3u, 8u, 17u, 33u}) {
                for (std::uint32_t bins : {1u, 4u, 5u, 7u}) {
                    const Correlation c = makeCorrelation(frameLength, frames + 2, bins, frames * 10 + bins);
                    std::vector<std::vector<double>> amplitudes(bins, std::vector<double>(frames + 2, -1.0));
                    std::vector<const double*> kernels;
                    std::vector<double*> targets;
                    for (std::uint32_t b = 0; b < bins; ++b) {
                        kernels.push_back(c.kernels[b].data());
                        targets.push_back(amplitudes[b].data());
                    }
                    // Frames [1, frames + 1): the frames around stay untouched.
                    analysis::correlateFrames(c.samples.data(), frameLength, 1, frames + 1, kernels.data(),
                                              targets.data(), bins, caches);
                    for (std::uint32_t b = 0; b < bins; ++b) {
                        EXPECT_EQ(amplitudes[b][0], -1.0);
                        EXPECT_EQ(amplitudes[b][frames + 1], -1.0);
                        for (std::uint32_t f = 1; f <= frames; ++f)
                            ASSERT_EQ(amplitudes[b][f], scalarSum(c, frameLength, f, b))
                                << hwy::TargetName(target) << ", passes of "
                                << analysis::samplesPerPass(frameLength, bins, caches) << ": frame " << f << " of "
                                << frames << ", bin " << b << " of " << bins;
                    }
                }
            }
        }
    }
    hwy::SetSupportedTargetsForTest(0);
}

// Enough frames for the timed trials: the frames of both trials and of the
// rest get the scalar sums, whichever way wins.
TEST(CorrelationKernel, TimedTrialsKeepTheScalarSums) {
    constexpr std::uint32_t frameLength = 331, bins = 5, frames = 260;
    const Correlation c = makeCorrelation(frameLength, frames, bins, 7);
    std::vector<std::vector<double>> amplitudes(bins, std::vector<double>(frames, -1.0));
    std::vector<const double*> kernels;
    std::vector<double*> targets;
    for (std::uint32_t b = 0; b < bins; ++b) {
        kernels.push_back(c.kernels[b].data());
        targets.push_back(amplitudes[b].data());
    }
    // Trials of 13 frames: 16 of them fit in the 260 frames.
    analysis::correlateFrames(c.samples.data(), frameLength, 0, frames, kernels.data(), targets.data(), bins,
                              {1024, 4096}, 20000.0);
    for (std::uint32_t b = 0; b < bins; ++b)
        for (std::uint32_t f = 0; f < frames; ++f)
            ASSERT_EQ(amplitudes[b][f], scalarSum(c, frameLength, f, b)) << "frame " << f << ", bin " << b;
}

} // namespace
