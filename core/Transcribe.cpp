/*
 * Routes a recording to the classic or the enhanced analysis and fits or checks the settings
 * beforehand. The classic analysis works on 16-bit values, so a float recording is converted for
 * it, while the enhanced one takes either form directly.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "analysis/PitchAnalyzer.h"
#include "core/ClassicTranscription.h"
#include "core/EnhancedTranscription.h"
#include "core/Transcription.h"
#include "wave/AudioSignal.h"
#include "wave/WaveFile.h"

TranscriptionSettings settingsForRate(const TranscriptionSettings& settings, std::uint32_t sampleRate) {
    TranscriptionSettings fitted = settings;
    const double highestHeld = sampleRate / 2.0;
    // At 8 kHz a highest frequency of 4186 Hz becomes 4000 Hz. When even minFrequency lies above
    // half the rate, nothing changes, so the range is never turned upside down.
    if (settings.highestFitsRecording && highestHeld < settings.maxFrequency && highestHeld >= settings.minFrequency)
        fitted.maxFrequency = highestHeld;
    return fitted;
}

std::string transcriptionSettingsProblem(const WaveFile& wave, const TranscriptionSettings& settings) {
    // A temporary analyzer carries the settings, so the check leaves no state behind.
    PitchAnalyzer analyzer;
    applySettings(analyzer, settings);
    return analysisSettingsProblem(analyzer, wave);
}

Transcription transcribe(const WaveFile& wave, const TranscriptionSettings& settings) {
    if (settings.method == AnalysisMethod::classic) return classicTranscription(wave, settings);
    return enhancedTranscription(wave, settings);
}

Transcription transcribe(const AudioSignal& recording, const TranscriptionSettings& settings) {
    if (settings.method == AnalysisMethod::enhanced) return enhancedTranscription(recording, settings);
    WaveFile wave;
    wave.sampleRate = recording.sampleRate;
    wave.channels = 1;
    wave.samples.reserve(recording.samples.size());
    // Clamped before the cast, because converting a float outside the 16-bit range is undefined:
    // 40000 becomes 32767.
    for (float value : recording.samples)
        wave.samples.push_back(static_cast<std::int16_t>(std::clamp(std::round(value), -32768.0f, 32767.0f)));
    wave.sampleCount = static_cast<std::uint32_t>(wave.samples.size());
    return classicTranscription(wave, settings);
}

int loudestSample(const WaveFile& wave) {
    int loudest = 0;
    // Widened to int first: the magnitude of -32768 is 32768, which 16 bits cannot hold. An empty
    // recording gives 0.
    for (std::uint32_t i = 0; i < wave.sampleCount; ++i) loudest = std::max(loudest, std::abs(int{wave.samples[i]}));
    return loudest;
}

