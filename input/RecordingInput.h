#pragma once

#include <string>
#include <vector>

#include "wave/AudioSignal.h"
#include "wave/SampleConversion.h"
#include "wave/WaveFile.h"

// The name that stands for standard input.
inline constexpr const char* standardInputName = "-";

// What is read of a recording: the channel (or the mix of all), and whether
// at full precision (the enhanced analysis) or as the 16-bit values of the
// exact analysis.
struct InputRequest {
    ChannelChoice channel;
    bool fullPrecision = false;
    SampleSink* sink = nullptr; // at full precision: where the samples go (else into signal)
};

// One recording as the analyses read it. wave always holds the header
// fields that the settings check reads (sampleRate, channels, sampleCount);
// its samples hold the 16-bit values unless full precision was asked for,
// when they go to the request's sink, or into signal without one.
struct LoadedRecording {
    WaveFile wave;
    AudioSignal signal;
    std::vector<std::string> warnings; // lines to report, such as "Error: RIFF"
};

// Reads the recording named input ("-": standard input; a pipe or a device
// is read whole into memory first, as standard input is). WAVE files go
// through our own reader, so that their 16-bit values are those the dialogue
// reads; every other format, and WAVE encodings our reader refuses (A-law,
// mu-law, ADPCM ...), through libsndfile. Throws std::runtime_error with one
// line when neither reads it, naming what the file is when its first bytes
// tell.
void loadRecording(const std::string& input, const InputRequest& request, LoadedRecording& recording);
