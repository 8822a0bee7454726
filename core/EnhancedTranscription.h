#pragma once

#include "core/Transcription.h"
#include "core/EnhancedReading.h"

// The analysis for real recordings: phase-invariant strength per bin on a
// short hop, onsets from the rise of that strength, partials suppressed,
// notes in real time.
Transcription enhancedTranscription(const DecimatedRecording& recording, const TranscriptionSettings& settings);
