#pragma once

#include "core/Transcription.h"

struct PitchAnalyzer;

// Puts the four settings of the exact analysis into analyzer.
void applySettings(PitchAnalyzer& analyzer, const TranscriptionSettings& settings);

// The dialogue's exact analysis: frame correlation, tone events, onsets,
// note values from the onset spacing and the neighbour filter.
Transcription classicTranscription(const WaveFile& wave, const TranscriptionSettings& settings);
