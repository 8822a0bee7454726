#include "enhanced/RepeatDetection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/VectorKernels.h"

using namespace enhanced;

namespace {

constexpr double pi = 3.14159265358979323846;

// Amplitudes of one frequency in short Hann windows anywhere in the signal,
// by a windowed complex exponential computed once.
class PartialProbe {
public:
    PartialProbe(const CompactSignal& signal, double frequency, double windowSeconds) : signal_(signal) {
        const auto length = static_cast<std::size_t>(std::lround(windowSeconds * signal.sampleRate));
        // Zeros after the window fill the last vector of the dot products.
        const std::size_t padded = (length + vectorPadding - 1) / vectorPadding * vectorPadding;
        real_.assign(padded, 0.0f);
        imaginary_.assign(padded, 0.0f);
        for (std::size_t i = 0; i < length; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * pi * (i + 0.5) / length);
            const double angle = 2.0 * pi * frequency * i / signal.sampleRate;
            real_[i] = static_cast<float>(window * std::cos(angle));
            imaginary_[i] = static_cast<float>(window * std::sin(angle));
        }
    }

    // The amplitude in the window centred on the sample at seconds.
    float at(double seconds) const {
        const std::size_t length = real_.size();
        const auto first = static_cast<std::int64_t>(std::lround(seconds * signal_.sampleRate)) -
                           static_cast<std::int64_t>(length / 2);
        window_.resize(length);
        signal_.copy(first, length, window_.data()); // zeros beyond the recording's ends
        const float* samples = window_.data();
        float re = 0.0f;
        float im = 0.0f;
        twoDots(samples, real_.data(), imaginary_.data(), length, re, im);
        return std::sqrt(re * re + im * im);
    }

private:
    const CompactSignal& signal_;
    std::vector<float> real_;
    std::vector<float> imaginary_;
    mutable std::vector<float> window_; // the samples of the last window
};

// The probes of a key's first partials, made when the key is first asked for.
class KeyProbes {
public:
    KeyProbes(const CompactSignal& signal, const RepeatSettings& settings) : signal_(signal), settings_(settings) {}

    const std::vector<PartialProbe>& of(int key) {
        auto found = probes_.find(key);
        if (found != probes_.end()) return found->second;
        std::vector<PartialProbe> partials;
        const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        for (int h = 1; h <= settings_.partials && h * f0 < usableRateShare * signal_.sampleRate; ++h)
            partials.emplace_back(signal_, h * f0, settings_.windowSeconds);
        return probes_.emplace(key, std::move(partials)).first->second;
    }

private:
    const CompactSignal& signal_;
    const RepeatSettings& settings_;
    std::map<int, std::vector<PartialProbe>> probes_;
};

// What the key's partials do at an onset. The swing: per partial, the
// largest distance (natural log) of its amplitude during the change from the
// mean of its settled amplitudes before and after, summed over the partials.
// The rise: per partial, how far its loudest moment just after the onset
// rises over its level before (a struck string sounding again), summed.
// A note that fades out after the onset (a release, not a new attack) does
// neither.
struct PartialChange {
    double swing = 0.0;
    double rise = 0.0;
};

PartialChange changeAt(const std::vector<PartialProbe>& partials, double onset, const RepeatSettings& settings) {
    PartialChange change;
    double before = 0.0;
    double after = 0.0;
    constexpr float floor = 1e-3f;
    for (const PartialProbe& partial : partials) {
        const double partialBefore = partial.at(onset - settings.beforeSeconds);
        const double partialAfter = partial.at(onset + settings.afterSeconds);
        before += partialBefore;
        after += partialAfter;
        double earlier = 0.0;
        for (double t : settings.riseBaseSeconds) earlier += partial.at(onset - t);
        const double level = std::log(floor + earlier / std::size(settings.riseBaseSeconds));
        const double settled = std::log(floor + 0.5 * (partialBefore + partialAfter));
        double largest = 0.0;
        double loudest = 0.0;
        for (double t = -settings.leadSeconds; t <= settings.changeSeconds + 1e-9; t += settings.probeStepSeconds) {
            const double amplitude = partial.at(onset + t);
            largest = std::max(largest, std::fabs(std::log(floor + amplitude) - settled));
            if (t >= 0.0 && t <= settings.riseSeconds + 1e-9) loudest = std::max(loudest, amplitude);
        }
        change.swing += largest;
        change.rise += std::max(0.0, std::log(floor + loudest) - level);
    }
    if (after < settings.sustainShare * before) return {};
    return change;
}

bool isRepeat(const PartialChange& change, bool noteBegins, const RepeatSettings& settings) {
    if (noteBegins) return change.swing >= settings.swing || change.rise >= settings.rise;
    return change.swing >= settings.aloneSwing || change.rise >= settings.aloneRise;
}

// A key found again shortly after its note ended, where its partials show
// no sign of being played again, is the same note: it only lost some
// frames to the voices that moved around it.
void joinHeldRestarts(std::vector<TrackedNote>& notes, KeyProbes& probes, double stepSeconds,
                      const RepeatSettings& settings) {
    joinRestarts(notes, settings.heldRestartSeconds / stepSeconds, [&](const TrackedNote& note) {
        return !isRepeat(changeAt(probes.of(note.key), note.onsetStep * stepSeconds, settings), true, settings);
    });
}

} // namespace

void splitRepeatedNotes(std::vector<TrackedNote>& notes, const std::vector<double>& onsets,
                        const CompactSignal& signal, std::uint32_t hop, const RepeatSettings& settings) {
    if (signal.sampleRate == 0 || hop == 0) return;
    const double stepSeconds = static_cast<double>(hop) / signal.sampleRate;
    KeyProbes probes(signal, settings);
    joinHeldRestarts(notes, probes, stepSeconds, settings);
    // Onsets where some note begins: a chord change, not the breath or
    // vibrato of a held note. A note that begins an octave, a twelfth or
    // two octaves above a note sounding on through the onset is more
    // likely that note's partial than a new voice, and marks no change.
    const double near = settings.startReachSeconds / stepSeconds;
    std::map<int, std::vector<const TrackedNote*>> byKey; // each key's notes by onset
    for (const TrackedNote& note : notes) byKey[note.key].push_back(&note);
    for (auto& [key, keyNotes] : byKey)
        std::sort(keyNotes.begin(), keyNotes.end(),
                  [](const TrackedNote* a, const TrackedNote* b) { return a->onsetStep < b->onsetStep; });
    const auto isPartialOfHeld = [&](const TrackedNote& begun) {
        for (int interval : lowPartialIntervals) {
            const auto found = byKey.find(begun.key - interval);
            if (found == byKey.end()) continue;
            const std::vector<const TrackedNote*>& lower = found->second;
            // The latest note of that key begun before this one.
            auto after = std::lower_bound(lower.begin(), lower.end(), begun.onsetStep - near,
                                          [](const TrackedNote* n, double at) { return n->onsetStep < at; });
            if (after != lower.begin() && (*(after - 1))->lastStep > begun.onsetStep + near) return true;
        }
        return false;
    };
    std::vector<double> starts;
    for (const TrackedNote& note : notes)
        if (!isPartialOfHeld(note)) starts.push_back(note.onsetStep);
    std::sort(starts.begin(), starts.end());
    const auto noteBeginsAt = [&](double onset) {
        const auto found = std::lower_bound(starts.begin(), starts.end(), onset - near);
        return found != starts.end() && *found <= onset + near;
    };
    // Where the recording's onsets are mostly where notes begin, an onset
    // with no new note is a held note played again; where they are not
    // (the breath and vibrato of a flute), it proves nothing.
    std::size_t explained = 0;
    for (double onset : onsets) explained += noteBeginsAt(onset) ? 1 : 0;
    const bool onsetsReliable = !onsets.empty() && explained >= settings.reliableShare * onsets.size();
    const double shortest = settings.shortestSeconds / stepSeconds;
    std::vector<TrackedNote> split;
    for (TrackedNote note : notes) {
        auto onset = std::lower_bound(onsets.begin(), onsets.end(), note.onsetStep + shortest);
        for (; onset != onsets.end(); ++onset) {
            // The settled sound after the onset must still be this note.
            if (*onset + settings.afterSeconds / stepSeconds > note.lastStep) break;
            // A split shortens the note: the next piece must be long enough too.
            if (*onset - note.onsetStep < shortest) continue;
            const bool begins = noteBeginsAt(*onset);
            if (!begins && !onsetsReliable) continue;
            if (!isRepeat(changeAt(probes.of(note.key), *onset * stepSeconds, settings), begins, settings)) continue;
            TrackedNote before = note;
            before.lastStep = static_cast<std::uint32_t>(std::max<double>(before.firstStep, std::ceil(*onset) - 1));
            split.push_back(before);
            note.onsetStep = *onset;
            note.firstStep = static_cast<std::uint32_t>(std::ceil(*onset));
        }
        split.push_back(note);
    }
    notes = std::move(split);
}
