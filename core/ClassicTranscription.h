#pragma once

#include "core/Transcription.h"

// The dialogue's exact analysis: frame correlation, tone events, onsets,
// note values from the onset spacing and the neighbour filter.
Transcription classicTranscription(const WaveFile& wave, const TranscriptionSettings& settings);
