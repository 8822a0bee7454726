#include "enhanced/PitchEstimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/OctaveChoice.h"
#include "enhanced/SmallMath.h"
#include "enhanced/VoiceVerdict.h"

using namespace enhanced;

// The grid is tied to A4 = 440 Hz, so that every key's own pitch is a
// candidate whatever the lowest frequency; finer grids add pitches between.
PitchCandidates pitchCandidates(double minFrequency, double maxFrequency, std::int32_t tonesPerOctave,
                                double tuningCents) {
    PitchCandidates candidates;
    candidates.tonesPerOctave = static_cast<std::size_t>(tonesPerOctave);
    candidates.tuningCents = tuningCents;
    const double tuning = centsRatio(tuningCents);
    candidates.lowestKey = 127;
    const auto first = static_cast<long>(std::ceil(tonesPerOctave * std::log2(minFrequency / 440.0) - 1e-9));
    for (long n = first;; ++n) {
        const double f = 440.0 * std::pow(2.0, static_cast<double>(n) / tonesPerOctave);
        if (f > maxFrequency * (1 + 1e-9)) break;
        const int key = static_cast<int>(std::lround(69 + 12 * std::log2(f / 440.0)));
        if (key < 0) continue;
        if (key > 127) break;
        candidates.frequencies.push_back(f * tuning);
        candidates.keys.push_back(key);
        candidates.lowestKey = std::min(candidates.lowestKey, key);
        candidates.highestKey = std::max(candidates.highestKey, key);
    }
    if (candidates.keys.empty()) candidates.lowestKey = 0;
    return candidates;
}

PitchEstimator::PitchEstimator(const PitchCandidates& candidates, double binHz, double sampleRate,
                               const PitchSettings& settings)
    : candidates_(candidates), settings_(settings), harmonics_(candidates.frequencies.size()),
      octaveSteps_(candidates.tonesPerOctave) {
    const double highest = highestPartial(sampleRate);
    for (std::size_t c = 0; c < candidates.frequencies.size(); ++c) {
        const double f0 = candidates.frequencies[c];
        for (int h = 1; h <= maxHarmonics && h * f0 <= highest; ++h) {
            const double centre = h * f0 / binHz;
            const double reach = std::max(1.0, centre * settings_.partialTolerance);
            Harmonic harmonic;
            harmonic.firstBin = static_cast<std::uint32_t>(std::max(0.0, std::floor(centre - reach)));
            harmonic.lastBin = static_cast<std::uint32_t>(std::ceil(centre + reach));
            // A Hann window's main lobe spans two bins of the unpadded
            // transform either side: four of the twice-padded one.
            const double mainLobe = 2.0 * paddingFactor;
            harmonic.firstRemoved = static_cast<std::uint32_t>(std::max(0.0, std::floor(centre - reach - mainLobe)));
            harmonic.lastRemoved = static_cast<std::uint32_t>(std::ceil(centre + reach + mainLobe));
            harmonic.weight = static_cast<float>((f0 + settings_.weightShiftHz) / (h * f0 + settings_.weightSpreadHz));
            peakBins_ = std::max(peakBins_, harmonic.lastBin + 1);
            peakLevels_ = std::max(peakLevels_, RangeMaxima::levelsFor(harmonic.lastBin - harmonic.firstBin + 1));
            harmonics_[c].push_back(harmonic);
        }
    }
    for (const auto& harmonics : harmonics_) {
        float sum = 0.0f;
        for (const Harmonic& harmonic : harmonics) sum += harmonic.weight;
        weightSums_.push_back(sum);
    }
    // Every candidate's terms side by side: the salience of all candidates
    // is read in one pass through memory.
    termStart_.push_back(0);
    for (const auto& harmonics : harmonics_) {
        for (const Harmonic& harmonic : harmonics)
            terms_.push_back({RangeMaxima::query(harmonic.firstBin, harmonic.lastBin, peakBins_), harmonic.weight});
        termStart_.push_back(static_cast<std::uint32_t>(terms_.size()));
    }
}

// The median magnitude where partials are looked for: the level of noise,
// since partials fill only a few of those bins whatever plays.
float PitchEstimator::noiseMagnitude(const std::vector<float>& magnitudes) {
    const std::size_t count = std::min<std::size_t>(peakBins_, magnitudes.size());
    return medianOfMagnitudes(magnitudes.data(), count, noiseScratch_, 0.0f);
}

float PitchEstimator::salience(std::size_t candidate, float* amplitudes) const {
    float sum = 0.0f;
    const SalienceTerm* terms = terms_.data() + termStart_[candidate];
    const std::uint32_t count = termStart_[candidate + 1] - termStart_[candidate];
    for (std::uint32_t h = 0; h < count; ++h) {
        const float peak = peaks_.max(terms[h].peak);
        if (amplitudes) amplitudes[h] = peak;
        sum += terms[h].weight * peak;
    }
    return sum;
}

// The found sound's partials are taken as the smaller of each partial and
// the mean of its neighbours, so a partial that another note shares keeps
// what stands out above the sound's smooth spectrum.
void PitchEstimator::removeSound(std::vector<float>& magnitudes, std::size_t candidate, const float* amplitudes) {
    const auto& harmonics = harmonics_[candidate];
    const std::size_t count = harmonics.size();
    changed_.clear();
    for (std::size_t h = 0; h < count; ++h) {
        float part = amplitudes[h];
        if (h > 0) {
            const float before = amplitudes[h - 1];
            const float after = h + 1 < count ? amplitudes[h + 1] : before;
            part = std::max(settings_.removedPartialShare * part, std::min(part, 0.5f * (before + after)));
        }
        const std::uint32_t last = std::min<std::uint32_t>(harmonics[h].lastRemoved, static_cast<std::uint32_t>(magnitudes.size() - 1));
        const std::uint32_t first = harmonics[h].firstRemoved;
        for (std::uint32_t b = first; b <= last; ++b) magnitudes[b] = std::max(0.0f, magnitudes[b] - part);
        if (first < peakBins_) changed_.push_back({first, std::min(last, peakBins_ - 1)});
    }
}

namespace {

// The training program's log; none in the program itself.
VoiceDecisionLog* voiceLog = nullptr;

// Sums of the odd (1st, 3rd, 5th) and the even (2nd, 4th, 6th) partials.
std::pair<float, float> oddAndEvenPartials(const float* amplitudes, std::size_t count) {
    float odd = 0.0f;
    float even = 0.0f;
    for (std::size_t h = 0; h < count && h < 6; ++h) (h % 2 == 0 ? odd : even) += amplitudes[h];
    return {odd, even};
}

} // namespace

// A sound with a weak fundamental looks like its own octave: the octave
// above collects its strong even partials. When the octave below has odd
// partials of its own (which the octave above cannot explain), it is the
// sound that plays.
std::size_t PitchEstimator::lowerOctaveIfItSounds(std::size_t best, float& bestSalience) const {
    const std::size_t perOctave = octaveSteps_;
    if (perOctave == 0 || best < perOctave) return best;
    const std::size_t lower = best - perOctave;
    float amplitudes[maxHarmonics];
    const float lowerSalience = salience(lower, amplitudes);
    const std::size_t count = harmonics_[lower].size();
    const auto [odd, even] = oddAndEvenPartials(amplitudes, count);
    // Its own fundamental must sound too: a chord's root and fifth an octave
    // up would otherwise pass for the odd partials of a note that is silent.
    const bool fundamentalSounds = count > 1 && amplitudes[0] >= settings_.lowerOctaveFundamentalShare * amplitudes[1];
    if (even > 0.0f && fundamentalSounds && odd >= settings_.lowerOctaveOddShare * even &&
        lowerSalience >= settings_.lowerOctaveSalienceShare * bestSalience) {
        bestSalience = lowerSalience;
        return lower;
    }
    return best;
}

void PitchEstimator::octaveFeatures(float* out, std::size_t best, float bestSalience, float first, std::size_t found) const {
    const float eps = 1e-20f;
    const std::size_t o = octaveSteps_;
    for (int side = 0; side < 3; ++side) {
        float* f = out + 4 * side;
        f[0] = f[1] = f[2] = f[3] = 0.0f;
        if (o == 0 || (side == 0 && best < o) || (side == 2 && best + o >= harmonics_.size())) continue;
        const std::size_t c = side == 0 ? best - o : side == 1 ? best : best + o;
        float amplitudes[maxHarmonics];
        const float s = salience(c, amplitudes);
        const std::size_t count = harmonics_[c].size();
        const auto [odd, even] = oddAndEvenPartials(amplitudes, count);
        const std::size_t firstFour = std::min<std::size_t>(count, 4);
        const float strongest = firstFour > 0 ? *std::max_element(amplitudes, amplitudes + firstFour) : 0.0f;
        f[0] = std::log((s + eps) / (bestSalience + eps));
        f[1] = std::log((odd + eps) / (even + eps));
        f[2] = strongest > 0 ? amplitudes[0] / strongest : 0.0f;
        f[3] = strongest > 0 && count > 1 ? amplitudes[1] / strongest : 0.0f;
    }
    out[12] = static_cast<float>(std::min<std::size_t>(found, 4));
    out[13] = std::log((bestSalience + eps) / (first + eps));
    out[14] = static_cast<float>(std::log2(candidates_.frequencies[best] / 440.0));
}

bool PitchEstimator::oddPartialsSound(std::size_t candidate) const {
    float amplitudes[maxHarmonics];
    salience(candidate, amplitudes);
    const auto [odd, even] = oddAndEvenPartials(amplitudes, harmonics_[candidate].size());
    return odd >= settings_.belowOddShare * even;
}

// Of the pitch found and its octaves below and above, the one that sounds:
// the trained octave choice decides (the hand rules, only while training
// rows are gathered).
std::size_t PitchEstimator::chosenOctave(std::size_t best, float& bestSalience, float first, std::size_t found) const {
    const std::size_t o = octaveSteps_;
    if (o == 0) return best;
    float features[octaveFeatureCount];
    octaveFeatures(features, best, bestSalience, first, found);
    int side = octaveChoice(features, best >= o, best + o < harmonics_.size());
    // The octave below sounds only where its odd partials do (the even ones
    // are the found pitch's own). The model learned its choice from music
    // below about G6 and took high notes, whose octave below has no odd
    // partials at all, for that octave: a sine above G6 always, the top
    // octave of a rendered piano mostly. It takes the octave below now only
    // where, before any sound was taken out of the frame (after it, taking
    // out leaves such silences where a note does sound), that octave's odd
    // partials reach a share of its even ones.
    if (side == 0 && found == 0 && !oddPartialsSound(best - o)) side = 1;
    if (voiceLog) {
        float ruleSalience = bestSalience;
        const std::size_t rule = upperOctaveIfOnlyItSounds(lowerOctaveIfItSounds(best, ruleSalience), ruleSalience);
        side = voiceLog->octave(candidates_.keys[best], features, rule < best ? 0 : rule > best ? 2 : 1);
    }
    const std::size_t chosen = side == 0 ? best - o : side == 2 ? best + o : best;
    if (chosen != best) bestSalience = salience(chosen, nullptr);
    return chosen;
}

// The mirror case: a pitch whose odd partials are faint (what remains of a
// lower note's partials) while its even ones are strong is the octave above.
std::size_t PitchEstimator::upperOctaveIfOnlyItSounds(std::size_t best, float& bestSalience) const {
    const std::size_t upper = best + octaveSteps_;
    if (octaveSteps_ == 0 || upper >= harmonics_.size()) return best;
    float amplitudes[maxHarmonics];
    salience(best, amplitudes);
    const std::size_t count = harmonics_[best].size();
    const auto [odd, even] = oddAndEvenPartials(amplitudes, count);
    if (odd < settings_.upperOctaveOddShare * even) {
        bestSalience = salience(upper, nullptr);
        return upper;
    }
    return best;
}

void setVoiceDecisionLog(VoiceDecisionLog* log) {
    voiceLog = log;
}

void voiceFeatures(float* out, float salience, float first, std::size_t found, double ratio, const float* amplitudes,
                   std::size_t partials, float noiseSalience, double frequency) {
    const float eps = 1e-20f;
    out[0] = std::log((salience + eps) / (first + eps));
    out[1] = static_cast<float>(std::min<std::size_t>(found, 4));
    out[2] = std::fabs(ratio - 2.0) < 0.05 ? 1.0f : 0.0f;
    out[3] = std::fabs(ratio - 3.0) < 0.05 ? 1.0f : 0.0f;
    out[4] = std::fabs(ratio - 4.0) < 0.05 ? 1.0f : 0.0f;
    const std::size_t count = std::min<std::size_t>(partials, 4);
    const float strongest = count > 0 ? *std::max_element(amplitudes, amplitudes + count) : 0.0f;
    out[5] = strongest > 0 ? amplitudes[0] / strongest : 0.0f;
    const auto [odd, even] = oddAndEvenPartials(amplitudes, partials);
    out[6] = std::log((odd + eps) / (even + eps));
    out[7] = std::log((salience + eps) / (noiseSalience + eps));
    out[8] = static_cast<float>(std::log2(frequency / 440.0));
    out[9] = partials > 1 ? amplitudes[1] / (strongest + eps) : 0.0f;
}

void PitchEstimator::estimate(std::vector<float>& magnitudes, float* strengths, float* presences) {
    if (voiceLog) voiceLog->frame();
    const std::size_t count = candidates_.frequencies.size();
    if (count == 0) return;
    findPitches(magnitudes, strengths, presences);
}

void PitchEstimator::indexPeaks(const std::vector<float>& magnitudes) {
    peaks_.build(magnitudes.data(), static_cast<std::uint32_t>(magnitudes.size()), peakBins_, peakLevels_);
}

// Whether the candidate's fundamental reaches its share of the strongest of
// its first partials (amplitudes).
bool PitchEstimator::fundamentalSounds(std::size_t candidate, const float* amplitudes) const {
    const std::size_t count = std::min<std::size_t>(harmonics_[candidate].size(), settings_.fundamentalPartials);
    const float strongest = *std::max_element(amplitudes, amplitudes + count);
    return amplitudes[0] >= settings_.furtherFundamentalShare * strongest;
}

// Whether a candidate's partials could all be partials of a found pitch (an
// octave, a twelfth, two octaves, ... or a fifth above it).
bool PitchEstimator::isOvertoneOf(std::size_t candidate, std::size_t found) const {
    const double ratio = candidates_.frequencies[candidate] / candidates_.frequencies[found];
    for (double overtone : {1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0})
        if (std::fabs(ratio / overtone - 1.0) < 0.02) return true;
    return false;
}

void PitchEstimator::findPitches(std::vector<float>& magnitudes, float* strengths, float* presences) {
    const std::size_t count = candidates_.frequencies.size();
    float amplitudes[maxHarmonics];
    float first = 0.0f;
    std::vector<std::size_t> found;
    // Taking sounds out only lowers saliences, so a candidate that fell
    // under the lowest salience that could still count is never looked at
    // again.
    std::vector<std::size_t>& alive = alive_;
    alive.resize(count);
    for (std::size_t c = 0; c < count; ++c) alive[c] = c;
    indexPeaks(magnitudes);
    const float noise = noiseMagnitude(magnitudes);
    for (int round = 0; round < settings_.maxPolyphony; ++round) {
        // The index follows the sound taken out last round only now: after
        // the last round it is not needed.
        if (!changed_.empty()) peaks_.update(magnitudes.data(), changed_);
        changed_.clear();
        std::size_t best = 0;
        float bestSalience = -1.0f;
        const float floor = round == 0 ? 0.0f : first * std::min(settings_.polyphonyRatio, settings_.overtoneRatio);
        std::size_t kept = 0;
        for (std::size_t c : alive) {
            const float s = salience(c, nullptr);
            if (round == 0) {
                float& presence = presences[candidates_.keys[c] - candidates_.lowestKey];
                presence = std::max(presence, s);
            }
            if (s < floor) continue;
            alive[kept++] = c;
            if (s > bestSalience) {
                bestSalience = s;
                best = c;
            }
        }
        alive.resize(kept);
        if (bestSalience <= 0.0f) return;
        best = chosenOctave(best, bestSalience, round == 0 ? bestSalience : first, found.size());
        if (round == 0) first = bestSalience;
        salience(best, amplitudes);
        // What is left of a found pitch's overtones must stand out more
        // than an unrelated pitch to count as a note of its own.
        const auto of = std::find_if(found.begin(), found.end(), [&](std::size_t f) { return isOvertoneOf(best, f); });
        const bool overtone = of != found.end();
        // A further pitch without a fundamental of its own is made of what
        // the found sounds left over (an organ's fifth-sounding rank, the
        // octave below a found note): its partials are taken out, and it
        // is no note.
        if (!found.empty() && !fundamentalSounds(best, amplitudes)) {
            removeSound(magnitudes, best, amplitudes);
            continue;
        }
        if (overtone) {
            // Its own voice (an octave doubled in a chord) or what the found
            // pitch left over: the trained verdict weighs the signs.
            float features[voiceFeatureCount];
            voiceFeatures(features, bestSalience, first, found.size(), candidates_.frequencies[best] / candidates_.frequencies[*of],
                          amplitudes, harmonics_[best].size(), noise * weightSums_[best], candidates_.frequencies[best]);
            bool voice = bestSalience >= first * settings_.polyphonyRatio && voiceProbability(features) >= settings_.voiceVerdictThreshold;
            if (voiceLog) voice = voiceLog->decision(candidates_.keys[best], features, bestSalience >= first * settings_.overtoneRatio);
            if (!voice) {
                removeSound(magnitudes, best, amplitudes);
                continue;
            }
        } else if (bestSalience < first * settings_.polyphonyRatio) {
            return;
        }
        // A pitch no stronger than noise alone makes it is no note (its
        // sound still goes, so that it does not come back as another).
        if (bestSalience < settings_.noiseSalienceRatio * noise * weightSums_[best]) {
            removeSound(magnitudes, best, amplitudes);
            continue;
        }
        float& strength = strengths[candidates_.keys[best] - candidates_.lowestKey];
        strength = std::max(strength, bestSalience);
        found.push_back(best);
        removeSound(magnitudes, best, amplitudes);
    }
}
