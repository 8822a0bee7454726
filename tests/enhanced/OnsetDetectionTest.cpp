#include <gtest/gtest.h>

#include <vector>

#include "enhanced/OnsetDetection.h"

TEST(OnsetCandidates, PeaksThatStandOutAreOnsetsBetweenSteps) {
    std::vector<float> flux(60, 1.0f);
    // A symmetric peak at step 15, one leaning towards step 41 from 40, and
    // a bump at step 28 too small against the largest flux.
    flux[14] = 5.0f;
    flux[15] = 10.0f;
    flux[16] = 5.0f;
    flux[39] = 2.0f;
    flux[40] = 9.0f;
    flux[41] = 7.0f;
    flux[28] = 1.5f;
    const std::vector<double> onsets = onsetCandidates(flux, 0.02);
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_DOUBLE_EQ(onsets[0], 15.0);
    // Parabola through 2, 9, 7: its top lies 5 / 18 of a step after 40.
    EXPECT_NEAR(onsets[1], 40.0 + 5.0 / 18.0, 1e-9);
    // Where a smaller share of the largest flux must stand out, the bump
    // at step 28 is an onset too.
    OnsetSettings sensitive;
    sensitive.peakShare = 0.01f;
    EXPECT_EQ(onsetCandidates(flux, 0.02, sensitive).size(), 3u);
}

TEST(OnsetCandidates, SilencePlateausAndTheRecordingsStartGiveNone) {
    EXPECT_TRUE(onsetCandidates(std::vector<float>(30, 0.0f), 0.02).empty());
    EXPECT_TRUE(onsetCandidates(std::vector<float>(30, 4.0f), 0.02).empty());
    EXPECT_TRUE(onsetCandidates({}, 0.02).empty());
    std::vector<float> early(30, 1.0f);
    early[2] = 10.0f; // within 60 ms of the start: the start itself
    EXPECT_TRUE(onsetCandidates(early, 0.02).empty());
    early[6] = 10.0f;
    EXPECT_EQ(onsetCandidates(early, 0.02), std::vector<double>{6.0});
}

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
