#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/TrackedNote.h"

// How the activations become notes: peak picking and thresholds with
// hysteresis, per key. The values were chosen on the tuning set of
// bench/note_figures.py (60 renders; note F1 / with ends), with the first
// models of this kind (the shipped one: 0.789 / 0.583):
struct DecodingSettings {
    // A note begins at a peak of the onset probability (the largest within
    // peakSteps either side, as onsets 50 ms apart are one) of at least
    // onsetThreshold where the sounding probability reaches
    // soundingThreshold within soundingSteps after it. The model's onsets
    // are sharp but shy (at 0.5 it finds 29 % of its validation onsets to
    // the step): 0.5 gave 0.59, 0.2 0.72, 0.1 0.78; 0.05 lost 0.005. The
    // sound of a slow attack comes a few steps after its onset: 2 steps
    // gave 0.774, 5 gave 0.782.
    float onsetThreshold = 0.1f;
    int peakSteps = 2;
    float soundingThreshold = 0.3f;
    int soundingSteps = 5;
    // While a note of the key sounds, a new one begins only at an onset of
    // at least this probability: a flute's vibrato and a bow's change give
    // weak onsets inside a note (the corpus's slow flute melody: 73 notes
    // for 18 without it, with the first models). The average of the two
    // models that read the keys' rises is surer of them: on the tuning set
    // 0.3 gave 0.832 / 0.659, 0.2 0.838 / 0.670, 0.15 0.839 / 0.675; on the
    // 270 renders of the training's later music (seeds 20052 on, which no
    // model learned from) 0.780 / 0.548, 0.783 / 0.557 and 0.783 / 0.560.
    // The more cautious of the two within 0.005 of the best. The models
    // that also read the recording's timbre are surer again, yet 0.2 stays
    // best: 0.3 gave 0.843 / 0.670, 0.25 0.846 / 0.680, 0.2 0.849 / 0.691
    // (later music 0.797 / 0.571, 0.797 / 0.574, 0.798 / 0.577). With the
    // models that also remember the second before, whose onsets inside a
    // note are shyer: 0.25 gave 0.846 / 0.690, 0.2 0.850 / 0.700, 0.15
    // 0.853 / 0.712, 0.12 0.855 / 0.721, 0.1 0.855 / 0.722 (later music
    // 0.803 / 0.594, 0.804 / 0.600, 0.803 / 0.602, 0.801 / 0.600, 0.799 /
    // 0.599). Again the more cautious within 0.005 of the best. Since a
    // repeated key run together is parted again where its note is ended
    // before its key stops sounding (a rule of the note ends then), a
    // surer restrike loses fewer repeats: on the 240 tuning renders, the
    // later music and the melodies in the top and bottom two octaves, 0.12
    // gave 0.8837 / 0.7496, 0.8377 / 0.6814, 0.8361 / 0.4313, 0.7010 /
    // 0.5416; 0.15 0.8853 / 0.7530, 0.8391 / 0.6857, 0.8406 / 0.4367,
    // 0.7011 / 0.5393; 0.2 0.8858 / 0.7545, 0.8406 / 0.6870, 0.8443 /
    // 0.4422, 0.6990 / 0.5372; 0.25 0.8839 / 0.7509, 0.8401 / 0.6860,
    // 0.8451 / 0.4375, 0.6996 / 0.5376. Written music (bench/note_figures.py
    // --set written, 144 renders: part writing and songs) wants surer
    // repeats: 0.15 gave 0.8428 / 0.7016, 0.17 0.8421 / 0.6980, 0.2 0.8400
    // / 0.6949 (the 240 tuning renders, top and bottom two octaves at 0.17:
    // 0.8860 / 0.7546, 0.8441 / 0.4405, 0.7007 / 0.5384). 0.17 is within
    // 0.001 of the best on all four sets and best on their sum.
    float restrikeThreshold = 0.17f;
    // It lasts while the sounding probability stays at least holdThreshold
    // (dips up to bridgedSteps bridged), until the key's next onset: 0.5
    // ended notes early (0.731 / 0.495), 0.3 gave 0.757 / 0.515, 0.2 no
    // more notes and worse ends. The sounding read with the spectrum
    // (enhanced/BandSounding) holds a fading note lower: on the four tuning
    // sets summed, the wider and the bass set, 0.4 gave 3.5584 / 2.9103,
    // 0.8632 / 0.7597, 0.7533 / 0.6841; 0.3 3.5664 / 2.9191, 0.8656 /
    // 0.7614, 0.7577 / 0.6903; 0.25 3.5731 / 2.9172, 0.8662 / 0.7613,
    // 0.7617 / 0.6968; 0.2 3.5787 / 2.9165, 0.8660 / 0.7605, 0.7662 /
    // 0.7011. With the unstruck-note verdict trained again on that
    // sounding, 0.25 gave 3.5830 / 2.9231, 0.8686 / 0.7631, 0.7685 /
    // 0.6996 against 0.3's 3.5773 / 2.9254, 0.8680 / 0.7634, 0.7646 /
    // 0.6943: the ends of the wider set within 0.0005, the notes better on
    // every set; 0.2 3.5877 / 2.9206, 0.8685 / 0.7621, 0.7721 / 0.7037,
    // more notes for ends lost on both larger sets.
    float holdThreshold = 0.25f;
    int bridgedSteps = 2;
    // It ends early at a peak of the offset probability of at least
    // offsetThreshold where the sound fades within releaseSeconds after it
    // (the ring of a room or a string after the key is let go; a steady
    // tone such as hum goes on, and was not let go): without it the ends
    // scored 0.542, with 0.3 0.563, with 0.15 0.588. A room rings longer
    // than 0.3 s: with the models that read the timbre, releases of 0.3,
    // 0.4, 0.5 and 0.6 s gave ends of 0.691, 0.695, 0.686, 0.680 on the
    // tuning set and 0.577, 0.578, 0.581, 0.581 on the later music (note
    // F1 unchanged); 0.4 is best on both together.
    float offsetThreshold = 0.15f;
    double releaseSeconds = 0.4;
    // Notes shorter than this are dropped.
    double shortestSeconds = 0.06;
};

// The note model's probabilities of one key at every step.
struct KeyActivations {
    std::vector<float> onset;
    std::vector<float> sounding;
    std::vector<float> offset;
};

// Rows of features on their way through the note model, a batch at a time.
struct ActivationBatch {
    float rows[activationBatchRows * activationFeatureCount];
    std::uint32_t steps[activationBatchRows];
    Activation weighed[activationBatchRows];
    float patches[activationBatchRows * bandPatchSize];
    float soundings[activationBatchRows];
    std::size_t count = 0;
    ActivationFeatures::Window window;
};

// The activations of one key at every step (0 where it is not considered),
// the sounding as enhanced/BandSounding reads it again.
void weighKey(const ActivationFeatures& features, std::uint32_t key, KeyActivations& activations, ActivationBatch& batch);

// The note model's sounding and offset probabilities of every key at every
// step (what decides where a note ends after the decoder), in four bits
// each: the square root in 15ths, finer near 0 where the offsets lie. A
// byte a key and step: 44 MB for two hours. Of its onset probabilities
// only the peaks are kept (the largest within two steps either side, from
// leastOnsetPeak): the weak onsets inside a note where a repeat of its key
// may begin.
struct OnsetPeak {
    std::uint32_t step = 0;
    std::uint32_t key = 0;
    float probability = 0.0f;
};
class NoteProbabilities {
public:
    static constexpr float leastOnsetPeak = 0.01f;
    NoteProbabilities() = default;
    NoteProbabilities(std::size_t keys, std::uint32_t steps) : packed_(keys, steps) {}
    std::uint32_t steps() const { return packed_.steps(); }
    std::size_t keys() const { return packed_.keys(); }
    void set(std::uint32_t step, std::size_t key, float sounding, float offset) {
        packed_.at(step, key) = static_cast<std::uint8_t>(code(sounding) << 4 | code(offset));
    }
    float sounding(std::uint32_t step, std::size_t key) const { return value(packed_.at(step, key) >> 4); }
    float offset(std::uint32_t step, std::size_t key) const { return value(packed_.at(step, key) & 15); }
    // The mean sounding probability of key from step first to before last
    // (within the steps there are; 0 where none is).
    double meanSounding(std::size_t key, std::int64_t first, std::int64_t last) const {
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, steps());
        if (first >= last) return 0.0;
        double sum = 0.0;
        for (std::int64_t step = first; step < last; ++step) sum += sounding(static_cast<std::uint32_t>(step), key);
        return sum / static_cast<double>(last - first);
    }
    // Adds peaks of the onset probability, in any order.
    void addOnsetPeaks(const std::vector<OnsetPeak>& peaks) { onsetPeaks_.insert(onsetPeaks_.end(), peaks.begin(), peaks.end()); }
    // Puts the peaks in order of key and step, once all are added.
    void orderOnsetPeaks() { std::sort(onsetPeaks_.begin(), onsetPeaks_.end(), byKeyAndStep); }
    // The key's peaks from step first to last, in order of step.
    std::span<const OnsetPeak> onsetPeaks(std::size_t key, std::uint32_t first, std::uint32_t last) const {
        const auto from = std::lower_bound(onsetPeaks_.begin(), onsetPeaks_.end(),
                                           OnsetPeak{first, static_cast<std::uint32_t>(key), 0.0f}, byKeyAndStep);
        auto to = from;
        while (to != onsetPeaks_.end() && to->key == key && to->step <= last) ++to;
        return {from, to};
    }
    // The largest peak of the key's onset probability within reach steps of step (0 where none is).
    float onsetPeak(std::uint32_t step, std::size_t key, std::uint32_t reach) const {
        float largest = 0.0f;
        for (const OnsetPeak& peak : onsetPeaks(key, step > reach ? step - reach : 0, step + reach))
            largest = std::max(largest, peak.probability);
        return largest;
    }
private:
    static unsigned code(float probability) {
        return static_cast<unsigned>(std::lround(std::sqrt(std::clamp(probability, 0.0f, 1.0f)) * 15.0f));
    }
    static float value(unsigned code) { return static_cast<float>(code * code) / 225.0f; }
    static bool byKeyAndStep(const OnsetPeak& a, const OnsetPeak& b) { return a.key != b.key ? a.key < b.key : a.step < b.step; }
    KeyMatrix<std::uint8_t> packed_;
    std::vector<OnsetPeak> onsetPeaks_;
};

// The notes of every key from its activations, on all cores; each note's
// peak is its key's largest strength while it sounds, its found steps those
// in which the strength is not 0, and its probabilities the activations'.
// The probabilities are kept in kept, if given.
std::vector<TrackedNote> decodeNotes(const ActivationFeatures& features, const KeyMatrix<ShortFloat>& strengths,
                                     int lowestKey, double stepSeconds, NoteProbabilities* kept = nullptr,
                                     const DecodingSettings& settings = {});

// The notes of one key from its probabilities per step (peaks left 0).
std::vector<TrackedNote> decodeKey(const KeyActivations& activations, int key, double stepSeconds,
                                   const DecodingSettings& settings = {});
