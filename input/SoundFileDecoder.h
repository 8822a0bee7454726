#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "wave/AudioSignal.h"
#include "wave/SampleConversion.h"

// What the decoder is asked for: the channel (or the mix), at full precision
// or as the 16-bit values the exact analysis reads.
struct DecodeRequest {
    ChannelChoice channel;
    bool fullPrecision = false;
    SampleSink* sink = nullptr; // at full precision: where the samples go (else into signal)
};

// A recording decoded by libsndfile: its rate and channel count, and the
// chosen channel in the requested form (the other vector stays empty).
struct DecodedRecording {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleCount = 0;
    std::vector<std::int16_t> samples; // when !fullPrecision
    AudioSignal signal;                // when fullPrecision without a sink of its own
};

// Decodes every format libsndfile reads (FLAC, Ogg Vorbis, Opus, MP3, AIFF,
// W64, RF64, CAF, A-law and mu-law WAVE ...). Integer formats are read as
// left-justified 32-bit integers, floating-point and lossy ones as floats,
// and both go through the same sample conversion as WAVE files, so a FLAC
// file gives the values its WAVE original gives. Throws std::runtime_error
// with a translated text when libsndfile cannot decode the bytes or the
// channel is not there (UnknownFormat, with libsndfile's own reason, when
// it does not recognise them at all).
// Thrown when libsndfile does not recognise the bytes as a recording at all.
struct UnknownFormat : std::runtime_error {
    using std::runtime_error::runtime_error;
};

DecodedRecording decodeSoundFile(const std::string& path, const DecodeRequest& request);
DecodedRecording decodeSoundBytes(std::string_view bytes, const DecodeRequest& request);
