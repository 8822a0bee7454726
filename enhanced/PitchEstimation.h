#pragma once

#include <cstdint>
#include <vector>

#include "enhanced/RangeMaxima.h"

// Candidate fundamentals of the analysed grid and the key each belongs to.
struct PitchCandidates {
    std::vector<double> frequencies; // Hz, ascending
    std::vector<int> keys;           // MIDI key of each candidate
    int lowestKey = 0;
    int highestKey = 0;
    std::size_t tonesPerOctave = 12;
    double tuningCents = 0.0; // how far every frequency lies from the keys' own (A4 = 440 Hz)
};

// The grid's keys between two frequencies, each looked for tuningCents from
// its own pitch.
PitchCandidates pitchCandidates(double minFrequency, double maxFrequency, std::int32_t tonesPerOctave,
                                double tuningCents = 0.0);

// How pitches are found in a frame, with the reason for each value.
struct PitchSettings {
    // A partial is looked for within this share of its frequency (a quarter
    // of a semitone), so that the stretched partials of strings still count.
    double partialTolerance = 0.01;
    // Harmonic weights (f0 + shift) / (h f0 + spread): low partials count
    // most, and more so for high fundamentals.
    double weightShiftHz = 27.0;
    double weightSpreadHz = 320.0;
    // How much of a found sound's partials is taken out: at least this
    // share of each, and all of it up to the mean of its neighbouring
    // partials.
    float removedPartialShare = 0.5f;
    // Rounds of finding a pitch in one frame at most (a pitch taken out as
    // another's partials spends one too), and how weak a further pitch may
    // be against the frame's strongest. The learned note stage decides
    // which found pitches are notes, so the estimator is generous: with 6
    // and 0.2 it found 72 % of the written notes of the tuning set's piano
    // chorales and organ and string arpeggios in their first 0.3 s, with 8
    // and 0.1 (and the voice verdict at 0.3) 79 %, and the note model
    // trained on what it finds raised the tuning set's note F1 from 0.798
    // to 0.823 (0.601 to 0.626 with ends). With the model trained on 8
    // rounds, 10 let a new note through where a chord or a pedal already
    // rings: on the 240 tuning renders, the written set and the top and
    // bottom two octaves 0.8921, 0.8649, 0.8592, 0.7242 at 8; 0.8936,
    // 0.8685, 0.8592, 0.7251 at 10; 0.8932, 0.8684, 0.8592, 0.7239 at 12;
    // 0.8932, 0.8688, 0.8592, 0.7250 at 16.
    int maxPolyphony = 10;
    float polyphonyRatio = 0.1f;
    // A pitch found after the first must have a fundamental of at least
    // this share of the strongest of its first fundamentalPartials
    // partials: the leftovers of found sounds (an organ's rank sounding a
    // fifth up, the partials an octave below a found note) have none.
    float furtherFundamentalShare = 0.15f;
    std::size_t fundamentalPartials = 4;
    // A pitch whose partials all belong to an already found pitch (an
    // octave, a twelfth above it) is a voice where the trained verdict gives
    // it at least this probability (train/README.md); the note model
    // weighs it further, so a doubt counts as a voice.
    double voiceVerdictThreshold = 0.3;
    // A pitch counts only where its salience reaches this many times the
    // salience a flat spectrum at the frame's median magnitude would give
    // it. Found pitches of white noise and of dithered silence reach at most
    // 2.8 times (99 % under 2.2); notes of the rendered pieces, in a room
    // with noise 40 dB under them too, lost none up to 12 times.
    float noiseSalienceRatio = 6.0f;
    // The trained octave choice takes the octave below a pitch found first
    // in a frame only where that octave's odd partials reach this share of
    // its even ones (PitchEstimator::chosenOctave). On the sets of
    // bench/note_figures.py (note F1 without the bound: tuning set 0.8821,
    // the training's later music 0.8360, melodies in the top two octaves
    // 0.684, in the bottom two 0.701): 0.1 gave 0.8818, 0.8359, 0.819,
    // 0.701; 0.2 0.8819, 0.8360, 0.841, 0.700; 0.3 (the hand rule's share)
    // 0.8813, 0.8361, 0.853, 0.694 (a low organ line's octave ranks taken
    // for it). 0.2 is within 0.002 of the best mean and spares the organ.
    float belowOddShare = 0.2f;

    // The hand rules the trained decisions replaced: they decide only while
    // the training rows are gathered (VoiceDecisionLog), so that the rows
    // do not depend on the models. A pitch over a found one is a voice where
    // its salience is at least overtoneRatio of the first.
    float overtoneRatio = 0.4f;
    // The octave below a found pitch is taken instead when its odd partials
    // reach this share of its even ones and its salience this share, and
    // its fundamental this share of its second partial.
    float lowerOctaveOddShare = 0.3f;
    float lowerOctaveSalienceShare = 0.3f;
    float lowerOctaveFundamentalShare = 0.07f;
    // A found pitch whose odd partials are weaker than this share of its
    // even ones is the octave above it.
    float upperOctaveOddShare = 0.45f;
};

// What the verdict on a pitch whose partials could all be a found pitch's
// sees: its salience against the frame's first, the voices found so far,
// the interval, its fundamental's share, its odd against even partials,
// its salience over noise, its height.
inline constexpr std::size_t voiceFeatureCount = 10;
void voiceFeatures(float* out, float salience, float first, std::size_t found, double ratio, const float* amplitudes,
                   std::size_t partials, float noiseSalience, double frequency);

// What the octave choice sees of a found pitch and the pitches an octave
// below and above it: for each, its salience against the found one's, its
// odd against its even partials, its fundamental's and its second
// partial's share of its first four (zeros where the grid has none); then
// the voices found so far, the found salience against the frame's first
// and the height.
inline constexpr std::size_t octaveFeatureCount = 15;

// For the training program: hears of every frame and of every such verdict,
// and gives the verdict to follow. Its rows are gathered under the hand
// rule the verdict replaces (ruleSaysVoice, PitchSettings::overtoneRatio),
// so they do not depend on the model.
class VoiceDecisionLog {
public:
    virtual ~VoiceDecisionLog() = default;
    virtual void frame() = 0;
    virtual bool decision(int key, const float* features, bool ruleSaysVoice) = 0;
    // The octave choice: 0 the octave below, 1 the pitch found, 2 the octave above.
    virtual int octave(int key, const float* features, int ruleChoice) = 0;
};
// One log for the process, for a run on one worker; null (the default) for none.
void setVoiceDecisionLog(VoiceDecisionLog* log);

// Finds the pitches of one frame by summing the amplitudes of each
// candidate's harmonics and taking the strongest candidate, again and again,
// each time taking the found sound's smoothed harmonics out of the spectrum
// (an octave or a twelfth above a found note is then left only what the
// note itself did not explain).
class PitchEstimator {
public:
    PitchEstimator(const PitchCandidates& candidates, double binHz, double sampleRate, const PitchSettings& settings = {});

    // Adds the strength of every pitch found in magnitudes (which it
    // changes) to strengths, and every key's salience before anything was
    // taken out to presences, both indexed by key - lowestKey.
    void estimate(std::vector<float>& magnitudes, float* strengths, float* presences);

private:
    struct Harmonic {
        std::uint32_t firstBin;
        std::uint32_t lastBin; // inclusive
        std::uint32_t firstRemoved; // the partial's whole main lobe
        std::uint32_t lastRemoved;
        float weight;
    };
    struct SalienceTerm {
        RangeMaxima::Query peak; // of a harmonic's firstBin .. lastBin
        float weight;
    };

    void findPitches(std::vector<float>& magnitudes, float* strengths, float* presences);
    bool isOvertoneOf(std::size_t candidate, std::size_t found) const;
    // Read through the index of the magnitudes' peaks, as it now is.
    float salience(std::size_t candidate, float* amplitudes) const;
    std::size_t lowerOctaveIfItSounds(std::size_t best, float& bestSalience) const;
    std::size_t upperOctaveIfOnlyItSounds(std::size_t best, float& bestSalience) const;
    std::size_t chosenOctave(std::size_t best, float& bestSalience, float first, std::size_t found) const;
    // Whether the candidate's odd partials (of its first six) reach
    // PitchSettings::belowOddShare of its even ones.
    bool oddPartialsSound(std::size_t candidate) const;
    void octaveFeatures(float* out, std::size_t best, float bestSalience, float first, std::size_t found) const;
    bool fundamentalSounds(std::size_t candidate, const float* amplitudes) const;
    // Notes in changed_ where the magnitudes changed.
    void removeSound(std::vector<float>& magnitudes, std::size_t candidate, const float* amplitudes);
    void indexPeaks(const std::vector<float>& magnitudes);
    float noiseMagnitude(const std::vector<float>& magnitudes);

    const PitchCandidates& candidates_;
    PitchSettings settings_;
    std::vector<std::vector<Harmonic>> harmonics_; // per candidate
    std::vector<SalienceTerm> terms_;              // of all candidates, candidate after candidate
    std::vector<std::uint32_t> termStart_;         // each candidate's first term, and the end
    std::vector<float> weightSums_;                // of each candidate's harmonic weights
    std::vector<float> noiseScratch_;              // the magnitudes of the median's eighth of an octave, reordered
    std::size_t octaveSteps_; // candidates per octave
    std::vector<std::size_t> alive_; // candidates still in the running within a frame
    RangeMaxima peaks_;              // of the magnitudes as they now are
    std::vector<RangeMaxima::Span> changed_; // bins a removal changed
    std::uint32_t peakBins_ = 0;     // bins any partial reaches
    std::uint32_t peakLevels_ = 1;   // levels the widest partial needs
};
