#include "wave/SampleConversion.h"

#include <cmath>
#include <bit>

namespace {

std::int16_t fromFloat(double x) {
    if (std::isnan(x)) return 0;
    const double scaled = std::round(x * 32768.0);
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<std::int16_t>(scaled);
}

std::int16_t topTwoBytes(const unsigned char* sample, std::size_t width) {
    return static_cast<std::int16_t>(sample[width - 2] | sample[width - 1] << 8);
}

// The common layouts get loops of their own that the compiler can keep tight.
template <std::size_t FrameBytes>
void sixteenBitFrames(const unsigned char* frames, std::size_t count, std::int16_t* target) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* sample = frames + i * FrameBytes;
        target[i] = static_cast<std::int16_t>(sample[0] | sample[1] << 8);
    }
}

} // namespace

void convertFirstChannel(const unsigned char* frames, std::size_t count, std::size_t frameBytes,
                         const SampleEncoding& encoding, std::int16_t* target) {
    const std::size_t width = encoding.containerBytes;
    if (encoding.kind == SampleEncoding::Kind::floatingPoint) {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* sample = frames + i * frameBytes;
            std::uint64_t raw = 0;
            for (std::size_t b = width; b-- > 0;) raw = raw << 8 | sample[b];
            target[i] = width == 4 ? fromFloat(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                                   : fromFloat(std::bit_cast<double>(raw));
        }
        return;
    }
    if (width == 2 && frameBytes == 2) return sixteenBitFrames<2>(frames, count, target);
    if (width == 2 && frameBytes == 4) return sixteenBitFrames<4>(frames, count, target);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* sample = frames + i * frameBytes;
        target[i] = width == 1 ? static_cast<std::int16_t>((sample[0] - 128) * 256) : topTwoBytes(sample, width);
    }
}
