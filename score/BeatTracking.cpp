#include "score/BeatTracking.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "score/Standardised.h"

namespace {

// The envelope's autocorrelation at every lag up to longest, each the mean
// product over the pairs that lag apart.
std::vector<double> autocorrelation(const std::vector<double>& envelope, std::size_t longest) {
    std::vector<double> values(longest + 1, 0.0);
    for (std::size_t lag = 1; lag <= longest && lag < envelope.size(); ++lag) {
        double sum = 0.0;
        for (std::size_t i = lag; i < envelope.size(); ++i) sum += envelope[i] * envelope[i - lag];
        values[lag] = sum / static_cast<double>(envelope.size() - lag);
    }
    return values;
}

// How well a period explains the envelope: the mean autocorrelation at its
// first few multiples, each the best within the rounding a multiple
// gathers. Sparse music (whole notes at a moderate tempo) has no pairs one
// beat apart but many a bar apart; the multiples credit such a beat, and
// the prior then chooses among the levels.
double combStrength(const std::vector<double>& correlation, std::size_t period, const BeatSettings& settings) {
    double sum = 0.0;
    int terms = 0;
    for (int multiple = 1; multiple <= settings.combMultiples; ++multiple) {
        const std::size_t centre = period * static_cast<std::size_t>(multiple);
        const std::size_t reach = static_cast<std::size_t>(multiple / 2);
        if (centre + reach >= correlation.size()) break;
        double best = correlation[centre];
        for (std::size_t lag = centre - reach; lag <= centre + reach; ++lag) best = std::max(best, correlation[lag]);
        sum += best;
        ++terms;
    }
    return terms > 0 ? sum / terms : 0.0;
}

// The period in steps with the strongest comb under the prior, refined
// between steps by a parabola.
double estimatePeriod(const std::vector<double>& envelope, double stepSeconds, const BeatSettings& settings) {
    const auto shortest = static_cast<std::size_t>(std::max(1.0, std::floor(60.0 / settings.fastestBeatsPerMinute / stepSeconds)));
    const auto longest = static_cast<std::size_t>(std::ceil(60.0 / settings.slowestBeatsPerMinute / stepSeconds));
    if (envelope.size() < 2 * longest) return 60.0 / settings.preferredBeatsPerMinute / stepSeconds;
    // Every lag a period is weighed at (to longest + 1, for the parabola),
    // and its multiples as far as half the envelope.
    const std::size_t furthest = std::max(longest + 1, std::min(envelope.size() / 2, (longest + 1) * static_cast<std::size_t>(settings.combMultiples) + settings.combMultiples));
    const std::vector<double> correlation = autocorrelation(envelope, furthest);
    std::vector<double> weighted(longest + 2, 0.0);
    for (std::size_t lag = shortest; lag <= longest + 1; ++lag) {
        const double octaves = std::log2(lag * stepSeconds * settings.preferredBeatsPerMinute / 60.0);
        weighted[lag] = std::max(correlation[lag], combStrength(correlation, lag, settings)) *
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
    const std::vector<double> envelope = standardised(onsetStrength);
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
