#include "score/BeatTracking.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The envelope less its mean, over its spread: onsets stand out whatever
// the level.
std::vector<double> normalised(const std::vector<float>& envelope) {
    std::vector<double> values(envelope.begin(), envelope.end());
    if (values.empty()) return values;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double spread = 0.0;
    for (double& value : values) {
        value -= mean;
        spread += value * value;
    }
    spread = std::sqrt(spread / static_cast<double>(values.size()));
    if (spread > 0.0)
        for (double& value : values) value /= spread;
    return values;
}

// The period in steps with the strongest autocorrelation under the prior,
// refined between steps by a parabola.
double estimatePeriod(const std::vector<double>& envelope, double stepSeconds, const BeatSettings& settings) {
    const auto shortest = static_cast<std::size_t>(std::max(1.0, std::floor(60.0 / settings.fastestBeatsPerMinute / stepSeconds)));
    const auto longest = static_cast<std::size_t>(std::ceil(60.0 / settings.slowestBeatsPerMinute / stepSeconds));
    if (envelope.size() < 2 * longest) return 60.0 / settings.preferredBeatsPerMinute / stepSeconds;
    std::vector<double> weighted(longest + 2, 0.0);
    for (std::size_t lag = shortest; lag <= longest + 1; ++lag) {
        double sum = 0.0;
        for (std::size_t i = lag; i < envelope.size(); ++i) sum += envelope[i] * envelope[i - lag];
        const double octaves = std::log2(lag * stepSeconds * settings.preferredBeatsPerMinute / 60.0);
        weighted[lag] = sum / static_cast<double>(envelope.size() - lag) *
                        std::exp(-0.5 * octaves * octaves / (settings.priorOctaves * settings.priorOctaves));
    }
    std::size_t best = shortest;
    for (std::size_t lag = shortest; lag <= longest; ++lag)
        if (weighted[lag] > weighted[best]) best = lag;
    const double before = weighted[best - 1 >= shortest ? best - 1 : best];
    const double after = weighted[best + 1];
    const double curvature = before - 2 * weighted[best] + after;
    const double offset = curvature < 0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
    return static_cast<double>(best) + offset;
}

// Where the peak at step lies between its neighbours, in steps.
double peakTime(const std::vector<double>& envelope, std::size_t step) {
    if (step == 0 || step + 1 >= envelope.size()) return static_cast<double>(step);
    const double before = envelope[step - 1], at = envelope[step], after = envelope[step + 1];
    const double curvature = before - 2 * at + after;
    if (curvature >= 0) return static_cast<double>(step);
    return static_cast<double>(step) + std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

} // namespace

BeatGrid trackBeats(const std::vector<float>& onsetStrength, double stepSeconds, const BeatSettings& settings) {
    BeatGrid grid;
    const std::vector<double> envelope = normalised(onsetStrength);
    if (envelope.size() < 4 || stepSeconds <= 0) return grid;
    const double period = settings.tempoHint ? 60.0 / *settings.tempoHint / stepSeconds
                                             : estimatePeriod(envelope, stepSeconds, settings);
    grid.beatsPerMinute = 60.0 / (period * stepSeconds);

    // score[n]: the best sum of onset strength over beats ending at n, less
    // the penalties of their spacings.
    const std::size_t count = envelope.size();
    std::vector<double> score(count);
    std::vector<std::ptrdiff_t> previous(count, -1);
    const auto nearest = static_cast<std::ptrdiff_t>(std::max(1.0, std::round(period / 2)));
    const auto farthest = static_cast<std::ptrdiff_t>(std::round(2 * period));
    for (std::size_t n = 0; n < count; ++n) {
        double best = 0.0;
        std::ptrdiff_t from = -1;
        for (std::ptrdiff_t back = nearest; back <= farthest && back <= static_cast<std::ptrdiff_t>(n); ++back) {
            const double spacing = std::log(static_cast<double>(back) / period);
            const double candidate = score[n - static_cast<std::size_t>(back)] - settings.tightness * spacing * spacing;
            if (from < 0 || candidate > best) {
                best = candidate;
                from = static_cast<std::ptrdiff_t>(n) - back;
            }
        }
        score[n] = envelope[n] + (from >= 0 ? best : 0.0);
        previous[n] = from;
    }
    // The last beat: the best score within the last period.
    const auto lastPeriod = static_cast<std::size_t>(std::min<double>(count, std::ceil(period)));
    std::size_t end = count - 1;
    for (std::size_t n = count - lastPeriod; n < count; ++n)
        if (score[n] > score[end]) end = n;
    std::vector<double> beats;
    for (std::ptrdiff_t n = static_cast<std::ptrdiff_t>(end); n >= 0; n = previous[static_cast<std::size_t>(n)])
        beats.push_back(peakTime(envelope, static_cast<std::size_t>(n)) * stepSeconds);
    std::reverse(beats.begin(), beats.end());
    grid.beatSeconds = std::move(beats);
    return grid;
}
