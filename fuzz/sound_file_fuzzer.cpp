// The command's reading of recordings in other formats than WAVE: libsndfile
// on arbitrary bytes held in memory, then our sample conversion. The first
// byte chooses the channel (0: the mix) and the precision.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "input/SoundFileDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const DecodeRequest request{ChannelChoice{data[0] & 0x03}, (data[0] & 0x80) != 0};
    try {
        const DecodedRecording recording =
            decodeSoundBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), request);
        const std::size_t count = request.fullPrecision ? recording.signal.samples.size() : recording.samples.size();
        if (count > 0 && recording.sampleRate == 0) __builtin_trap();
        for (float x : recording.signal.samples)
            if (!(x >= -32768.0f && x <= 32768.0f)) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
