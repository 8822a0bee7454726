#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct WaveFile;

// The analysis record of one transcription: settings, frequency grid, the
// per-frame correlations, the tone events and the onsets.
//
// The resynthesised per-bin signals are not stored sample by sample: a value
// at position p is the bin's resynthesis cosine at p mod frameLength times the
// frame's correlation, so binSignals() and normalizedSignals() compute it from
// frameAmplitudes and the cosine on demand, with the same arithmetic.
struct PitchAnalyzer {
    // Rows of toneEvents.
    enum ToneRow : std::size_t { frequencyRow = 0, startRow = 1, endRow = 2, peakRow = 3 };

    std::vector<double> kernel;         // correlation kernel made by makeKernel (frameLength)
    std::vector<double> window;         // analysis window, every entry 1.0 (frameLength)
    std::vector<double> binFrequencies; // grid frequencies in Hz, ascending (lastBin + 1)
    double maxFrequency = 0.0;          // highest frequency to analyse, Hz (setting)
    double minFrequency = 0.0;          // lowest frequency, Hz; first grid frequency (setting)
    std::uint32_t lastBin = 0;          // index of the highest grid bin
    std::int32_t tonesPerOctave = 0;    // grid bins per octave (setting)
    double frameSeconds = 0.0;          // duration of one analysis frame, s (setting)
    std::vector<std::vector<double>> frameAmplitudes; // per bin, correlation per frame (frameCount)
    std::vector<std::vector<double>> frameCosines;    // per bin, resynthesis cosines when set by hand; empty: computed
    std::uint32_t frameLength = 0;      // samples per frame (analyze)
    std::uint32_t sampleRate = 0;       // of the analysed recording (analyze)
    double globalPeak = 0.0;            // largest |binSignals| below the scanned length
    std::vector<std::uint64_t> onsetMask; // one bit a sample (bit i % 64 of word i / 64): loud
    std::vector<std::uint32_t> onsets;  // sample indices of the onsets, strictly ascending
    std::array<std::vector<double>, 4> toneEvents; // frequency, start, end, peak; toneCount columns
    std::uint32_t toneCount = 0;        // columns of toneEvents
    std::uint32_t onsetCount = 0;       // entries of onsets

    PitchAnalyzer() = default;
    PitchAnalyzer(const PitchAnalyzer&) = delete;
    PitchAnalyzer& operator=(const PitchAnalyzer&) = delete;

    // Resynthesised signal of bin at a sample position of a resynthesised frame.
    double binSignals(std::uint32_t bin, std::uint64_t position) const;
    // Resynthesis cosine of bin at a position inside a frame.
    double resynthesisCosine(std::uint32_t bin, std::uint32_t position) const;
    // The cosines of one frame of bin.
    std::vector<double> resynthesisCosines(std::uint32_t bin) const;
    // binSignals divided by globalPeak.
    double normalizedSignals(std::uint32_t bin, std::uint64_t position) const;

    void computeBinFrequencies();
    void makeWindow(std::uint32_t length);
    void makeKernel(double frequency, std::uint32_t length, const WaveFile& wave);
    void makeKernels(std::size_t firstBin, std::size_t bins, double* target) const;
    void analyze(const WaveFile& wave);
    void extractTones(std::uint32_t frameCount, std::uint32_t frameLength, std::uint32_t sampleRate);
    void detectOnsets(const WaveFile& wave);
    // Whether the magnitude of a sample is above the onset threshold.
    bool isLoud(std::uint32_t sample) const;
};

// Thrown when an analysis finds more tone events than it may keep
// (analysis::maxToneEvents); what() is a Czech text.
struct AnalysisTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Why the settings of analyzer cannot be analysed for wave, as a short Czech
// text; empty when they can.
std::string analysisSettingsProblem(const PitchAnalyzer& analyzer, const WaveFile& wave);
