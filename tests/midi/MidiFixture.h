/*
 * Fills the public fields of a PitchAnalyzer and a WaveFile directly, so that MidiWriter tests can
 * choose exact onsets and tones without any audio being analysed.
 */
#pragma once

#include <cmath>
#include <initializer_list>

#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

// An analysed recording made by hand: onsets, tone events and the length of
// the recording, at 44.1 kHz (tolerance 4410 samples).
struct AnalysedRecording {
    PitchAnalyzer analyzer;
    WaveFile wave;

    struct Tone {
        double frequency;
        double start;
        double end;
        double peak;
    };

    // Onsets, starts and ends are sample positions. Each tone adds one value to each of the four
    // rows, so a column is one tone, and the counts are set from the same lists to agree with the
    // rows.
    AnalysedRecording(std::initializer_list<std::uint32_t> onsets, std::uint32_t sampleCount,
                      std::initializer_list<Tone> tones) {
        wave.sampleRate = 44100;
        wave.sampleCount = sampleCount;
        analyzer.onsets = onsets;
        analyzer.onsetCount = static_cast<std::uint32_t>(onsets.size());
        for (const Tone& tone : tones) {
            analyzer.toneEvents[PitchAnalyzer::frequencyRow].push_back(tone.frequency);
            analyzer.toneEvents[PitchAnalyzer::startRow].push_back(tone.start);
            analyzer.toneEvents[PitchAnalyzer::endRow].push_back(tone.end);
            analyzer.toneEvents[PitchAnalyzer::peakRow].push_back(tone.peak);
        }
        analyzer.toneCount = static_cast<std::uint32_t>(tones.size());
    }
};
