#include <gtest/gtest.h>

#include <vector>

#include "enhanced/OnsetDetection.h"

TEST(SpectralFlux, CountsOnlyRisesAndIgnoresTheLevel) {
    const std::vector<float> quiet{0.0f, 1.0f, 2.0f, 3.0f};
    const std::vector<float> louder{0.0f, 3.0f, 1.0f, 3.0f};
    SpectralFlux flux(1.0, 10, 1, 4);
    EXPECT_EQ(flux.next(quiet), 0.0f);
    const float rise = flux.next(louder);
    EXPECT_GT(rise, 0.0f);
    EXPECT_EQ(flux.next(louder), 0.0f); // no change, no rise

    // The same spectra 1000 times weaker against a 1000 times lower level.
    SpectralFlux weak(0.001, 10, 1, 4);
    std::vector<float> quietWeak, louderWeak;
    for (float v : quiet) quietWeak.push_back(v * 0.001f);
    for (float v : louder) louderWeak.push_back(v * 0.001f);
    weak.next(quietWeak);
    EXPECT_NEAR(weak.next(louderWeak), rise, 1e-4f);
}
