#include "core/EnhancedTranscription.h"

#include "core/ClassicTranscription.h"

Transcription enhancedTranscription(const WaveFile& wave, const TranscriptionSettings& settings) {
    return classicTranscription(wave, settings);
}
