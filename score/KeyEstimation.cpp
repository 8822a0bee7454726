/*
 * Adds up how long each pitch class sounds, correlates the twelve sums with both profiles turned
 * to every tonic, and writes the signature of the best fit into the score. Only a strictly higher
 * correlation replaces the best so far, so a tie stays with the earlier candidate.
 */
#include "score/KeyEstimation.h"

#include <array>
#include <cmath>

namespace {

// Probe-tone ratings of the twelve degrees (Krumhansl and Kessler 1982).
constexpr std::array<double, 12> majorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> minorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
// Sharps (positive) or flats of the major key on each pitch class.
constexpr std::array<int, 12> majorFifths = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};

double correlation(const std::array<double, 12>& weights, const std::array<double, 12>& profile, int tonic) {
    double meanW = 0, meanP = 0;
    for (int i = 0; i < 12; ++i) meanW += weights[i] / 12, meanP += profile[i] / 12;
    double sum = 0, w2 = 0, p2 = 0;
    for (int pc = 0; pc < 12; ++pc) {
        const double w = weights[pc] - meanW;
        // Turns the profile so that its degree 0 falls on the tonic: for tonic 7, pitch class 2
        // reads degree (2 - 7 + 12) % 12 = 7.
        const double p = profile[(pc - tonic + 12) % 12] - meanP;
        sum += w * p, w2 += w * w, p2 += p * p;
    }
    return w2 > 0 && p2 > 0 ? sum / std::sqrt(w2 * p2) : 0.0;
}

} // namespace

void estimateKey(Score& score) {
    std::array<double, 12> weights{};
    for (const ScoreNote& note : score.notes) weights[static_cast<std::size_t>(note.key % 12)] += static_cast<double>(note.length);
    // Below any correlation, so the first candidate is taken; without notes every candidate gives
    // 0 and C major stays.
    double best = -2.0;
    for (int tonic = 0; tonic < 12; ++tonic) {
        if (const double r = correlation(weights, majorProfile, tonic); r > best)
            best = r, score.fifths = majorFifths[static_cast<std::size_t>(tonic)], score.minor = false;
        // A minor key has the signature of the major key three semitones up: tonic 9 reads entry
        // (9 + 3) % 12 = 0, no sharps or flats.
        if (const double r = correlation(weights, minorProfile, tonic); r > best)
            best = r, score.fifths = majorFifths[static_cast<std::size_t>((tonic + 3) % 12)], score.minor = true;
    }
}
