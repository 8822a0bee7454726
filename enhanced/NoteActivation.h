#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/KeyTracks.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/SlidingMaximum.h"

// The learned note stage's view of the key tracks: for a key at a step,
// its strength and salience a few steps either side (and further out, more
// sparsely), the onset detection function there, the saliences and
// strengths at the intervals where one note's partials sit on another's
// (octave, twelfth, double octave, below and above), all against the level
// of the music nearby, the rise of its partials in a short spectrum, the
// pitches found in the step and the key's height; the key's largest
// salience and strength in the second before that context (a note that
// rings on, or whose vibrato swells, sounded before); and the recording's
// timbre: how salient the octave below and the partials' keys above are
// against the strongest pitch found, and how often a pitch was found an
// octave from it, over the whole recording (a long one's segment).
inline constexpr int activationContextSteps = 3; // either side, every step
inline constexpr int activationRiseSteps = 2;    // either side, the key's rise
inline constexpr int activationFarSteps[] = {5, 8}; // either side, further out
inline constexpr int activationReachSteps = activationFarSteps[std::size(activationFarSteps) - 1]; // the furthest
static_assert(activationContextSteps < activationFarSteps[0]);
inline constexpr int activationMemorySteps = 50; // back from the step: what sounded in the second before
static_assert(activationMemorySteps > activationReachSteps);
inline constexpr std::size_t memoryFeatures = 2;
// The salience of the octave below and of enhanced::lowPartialIntervals
// above, then how often a pitch was found an octave below and above.
inline constexpr std::size_t timbreFeatures = 6;
inline constexpr std::size_t activationFeatureCount = 48 + memoryFeatures + timbreFeatures;
// The spectrum around a key as it is (the bands of KeyTracks), as the
// sounding's second reading weighs it (enhanced/BandSounding): from two
// octaves below the key (whose partial it may be) to three above (its
// partials up to the 8th), two steps either side, against the loudest band
// within a second, and no less than bandFloorDecades (80 dB under it: the
// 16-bit noise of a recording 30 dB under full scale lies below, so that
// the level does not change what is read; at 120 dB the notes of such a
// recording differed).
inline constexpr int bandPatchBelow = 24;
inline constexpr int bandPatchAbove = 36;
inline constexpr int bandPatchOffsets[] = {-2, 0, 2};
inline constexpr std::size_t bandLevelSteps = 50;
inline constexpr float bandFloorDecades = -4.0f;
inline constexpr std::size_t bandPatchSize = (bandPatchBelow + bandPatchAbove + 1) * std::size(bandPatchOffsets);

struct ActivationSettings {
    // The level that strengths and saliences are read against: the
    // strongest strength within levelNearbySeconds either side, but at
    // least levelFloorDecibels under the recording's strongest (the note
    // tracking's levels: notes are the same at any recording level, and a
    // soft passage after a loud one keeps them).
    double levelNearbySeconds = 3.0;
    double levelFloorDecibels = -40.0;
    // A key is weighed at a step only where its salience reaches this share
    // of the level or a pitch was found at it within the context: elsewhere
    // no note is heard (of the steps where the training music's written
    // notes sound, 5 % lie there), and the model is not asked.
    float consideredShare = 0.02f;
    // The timbre is read at the steps whose strongest pitch reaches this
    // share of the level, where a note clearly sounds rather than a
    // note's tail or the noise between notes (chosen so, not tuned: the
    // median leaves out the odd unclear step anyway).
    float timbreShare = 0.25f;
};

class ActivationFeatures {
public:
    ActivationFeatures(const KeyTracks& tracks, int lowestKey, double stepSeconds,
                       const ActivationSettings& settings = {});

    std::size_t keys() const { return strengths_.keys(); }
    std::uint32_t steps() const { return strengths_.steps(); }
    bool considered(std::size_t key, std::uint32_t step) const;

    // The key's strengths and saliences in decades, activationReachSteps
    // either side of the step last asked of it: a key is read step after
    // step at the same level for long stretches, so each logarithm is
    // taken once there rather than once for every step whose context it
    // is in. One per worker; the values are the same as taken afresh.
    struct Window {
        static constexpr int width = 2 * activationReachSteps + 1;
        std::int64_t key = -1;
        std::int64_t step = -1;
        float level = 0.0f;
        float strengths[width] = {};
        float presences[width] = {};
        // The key's saliences and strengths over the memory, as ShortFloat
        // codes (their order is the values' for values of 0 and more).
        static constexpr std::size_t memoryWidth = activationMemorySteps - activationReachSteps;
        std::int64_t memoryKey = -1;
        std::int64_t memoryStep = -1;
        enhanced::TrailingMaximum<ShortFloat, memoryWidth> presenceMemory;
        enhanced::TrailingMaximum<ShortFloat, memoryWidth> strengthMemory;
    };
    // The spectrum around the key at step as it is (bandPatchSize values):
    // the KeyTracks bands from bandPatchBelow keys under it to
    // bandPatchAbove over it, at bandPatchOffsets steps, in decades against
    // the loudest band within bandLevelSteps either side.
    void bandPatch(std::size_t key, std::uint32_t step, float* out) const;

    // The recording's timbre features (timbreFeatures of them).
    const float* timbre() const { return timbre_; }
    // The activationFeatureCount features of key (from the lowest, 0) at step.
    void of(std::size_t key, std::uint32_t step, float* out, Window& window) const;

private:
    float strength(std::int64_t key, std::int64_t step) const;
    float presence(std::int64_t key, std::int64_t step) const;
    float rise(std::int64_t key, std::int64_t step) const;
    void remember(Window& window, std::int64_t key, std::int64_t step, float level, float* out) const;
    void move(Window& window, std::int64_t key, std::int64_t step, float level) const;
    void measureTimbre(const std::vector<float>& loudest, float share);
    void measureBands(const KeyMatrix<ShortFloat>& bands);

    const KeyMatrix<ShortFloat>& strengths_;
    const KeyMatrix<ShortFloat>& presences_;
    const KeyMatrix<std::uint8_t>& rises_;
    KeyMatrix<float> bandDecades_; // the bands against the loudest nearby, in decades
    int lowestKey_;
    std::vector<float> level_; // per step
    std::vector<float> flux_;  // against the largest nearby, per step
    std::vector<std::uint8_t> found_; // pitches found, per step
    float timbre_[timbreFeatures] = {};
    float consideredShare_;
};

// How likely a note of the key begins at the step, sounds there, and ends there.
struct Activation {
    float onset = 0.0f;
    float sounding = 0.0f;
    float offset = 0.0f;
};

// One model's weights (enhanced/NoteActivationModelN.h, written by
// train/note_activation.py): inputs standardised, two tanh layers of hidden
// units, three logistic outputs. A model reads the features there were when
// it was trained: features names which, in its order.
struct NoteModel {
    static constexpr std::size_t largestHidden = 64;
    std::size_t inputs;
    const std::uint8_t* features; // inputs of the activationFeatureCount
    std::size_t hidden;
    const float* inputMean;
    const float* inputSpread;
    const float* firstWeights; // input-major
    const float* firstBias;
    const float* secondWeights;
    const float* secondBias;
    const float* outputWeights; // hidden-major: sounding, onset, offset
    const float* outputBias;
};
// Models trained alike from different seeds: their average is surer than
// either (on the tuning set of bench/note_figures.py, with the models
// before the timbre features, note F1 0.838 and 0.670 with ends, against
// 0.829 / 0.648 for the first alone). Models 1 and 2 do not read the
// memory, 3 and 4 do. The memory keeps a vibrato's swell and a ringing
// note from reading as onsets and ends, and takes a chorale voice's
// repeated key for a held one: alone, 3 and 4 gave 0.840 / 0.684 on the
// tuning set and 0.797 / 0.596 on the training's later music, against
// 0.849 / 0.695 and 0.798 / 0.579 for 1 and 2; all four 0.850 / 0.700
// and 0.804 / 0.600 (1 and 4 alone 0.849 / 0.705 and 0.799 / 0.590).
// Models 1 to 4 were then trained on with part writing, counterpoint,
// brass and reeds among their rows, and 5 to 8 are the four as they were
// (5 and 6 without the memory): the trained-on four hear music as people
// write it better and chorales, melodies and arpeggios a little worse, and
// the eight together are ahead of either four on the sets settings are
// chosen on (note F1 / with ends summed over the tuning, written, high and
// low sets of bench/note_figures.py, each four and the eight with the
// stages after them trained on their probabilities: the first four 3.3653
// / 2.5604, the trained-on four 3.3739 / 2.6339, all eight 3.3804 /
// 2.6457) and on most of the sets never chosen on (train/README.md). They
// take twice the time: ten minutes of 48 kHz stereo took 4.8 s of
// processor time with the eight against 3.5 s with four (4.0 s with the
// eight since their standardisation is folded into their first layers and
// their output layers run in vector lanes). Members 9 and 10 were trained
// afresh (from seeds 5 and 6, 9 without the memory) on all the rows the
// trained-on four were trained on. With them the analysis ends notes right
// more often (note F1 with ends summed over the same four sets 2.6708
// against 2.6457 for the eight, note F1 3.3783 against 3.3804), for 0.25 s
// more of 2.4 s pinned to two processors. Their offsets are left out of the
// average (offsetModelCount): with them ends read 2.6850, but a held bass
// under a legato voice was ended at the voice's next note and begun again
// (EnhancedAnalysis.OnsetsOfSlowLegatoAttacks), as the note-end verdict,
// trained on the eight's offsets, reads theirs. Last, members 1-4, 9 and
// 10 went on for two epochs with the same music in a hall among their rows
// (a longer, later ring than the rooms they learnt from): the four sets
// 3.3928 / 2.6965 against 3.3813 / 2.6943, the tuning pieces in a hall
// 0.8748 / 0.6971 against 0.8674 / 0.6803 (train/README.md).
inline constexpr std::size_t noteModelCount = 10;
// The offset probability is the average of the first offsetModelCount.
inline constexpr std::size_t offsetModelCount = 8;
extern const NoteModel noteModels[noteModelCount];

// One member's probabilities from its own inputs (noteModels[member].inputs
// of them), weighed as noteActivations weighs them.
Activation memberActivation(std::size_t member, const float* inputs);
// The average of the models' probabilities.
Activation noteActivation(const float* features);
// The same for rows of features (activationFeatureCount apart), weighed
// activationBatchRows at a time: the same values, faster.
inline constexpr std::size_t activationBatchRows = 16;
void noteActivations(const float* features, std::size_t rows, Activation* out);
