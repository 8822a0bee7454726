/*
 * Turns interleaved little-endian sample frames into one value per frame, either a 16-bit integer
 * or a float in the same units. A mix of several channels averages full-precision values;
 * otherwise the pointer moves to the chosen sample and steps by whole frames. No state is kept
 * between calls, so a recording can be converted block by block. The converters do not check the
 * channel themselves, so requireChannel has to pass first.
 */
#include "wave/SampleConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

#include "text/Text.h"

namespace {

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The limits are tested before the
// cast because converting an out-of-range double to an integer is undefined, and NaN is caught
// first because it would pass both comparisons.
std::int16_t roundedTo16Bit(double x) {
    if (std::isnan(x)) return 0;
    const double scaled = std::round(x);
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<std::int16_t>(scaled);
}

// Needs a width of at least 2. The lower bytes are dropped, not rounded: the 24-bit bytes 56 34 12
// (hex) give 0x1234, which is 4660.
std::int16_t topTwoBytes(const unsigned char* sample, std::size_t width) {
    return static_cast<std::int16_t>(sample[width - 2] | sample[width - 1] << 8);
}

double floatingPoint(const unsigned char* sample, std::size_t width) {
    std::uint64_t raw = 0;
    // Starting from the last byte assembles the little-endian value the same way on a host of
    // either byte order.
    for (std::size_t b = width; b-- > 0;) raw = raw << 8 | sample[b];
    return width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                      : std::bit_cast<double>(raw);
}

// A signed little-endian integer of width bytes, as a fraction of 2^(8 width - 16),
// so that it reads in 16-bit units.
double integerIn16BitUnits(const unsigned char* sample, std::size_t width) {
    if (width == 1) return (sample[0] - 128) * 256.0;
    // Only the top byte carries the sign; the lower ones add as unsigned. The bytes 00 80 FF (hex)
    // give -1, then -128, then -32768, and the division by 2^8 below makes that -128.0.
    std::int64_t value = static_cast<signed char>(sample[width - 1]);
    for (std::size_t b = width - 1; b-- > 0;) value = value * 256 + sample[b];
    return static_cast<double>(value) / static_cast<double>(std::int64_t{1} << (8 * (width - 2)));
}

// One sample in 16-bit units at full precision; floating point limited.
double fullValue(const unsigned char* sample, const SampleEncoding& encoding) {
    if (encoding.kind == SampleEncoding::Kind::integer) return integerIn16BitUnits(sample, encoding.containerBytes);
    const double x = floatingPoint(sample, encoding.containerBytes) * 32768.0;
    // NaN has to be replaced here, since std::clamp would let it through.
    if (std::isnan(x)) return 0.0;
    return std::clamp(x, -32768.0, 32768.0);
}

// Each channel is limited before the sum, so floating-point samples 2.0 and -1.0 count as 32768
// and -32768 and average 0. There must be at least one channel.
double mixedValue(const unsigned char* frame, const FrameLayout& layout) {
    double sum = 0.0;
    for (std::size_t c = 0; c < layout.channels; ++c)
        sum += fullValue(frame + c * layout.encoding.containerBytes, layout.encoding);
    return sum / static_cast<double>(layout.channels);
}

// The common layouts get loops of their own that the compiler can keep tight.
template <std::size_t FrameBytes>
void sixteenBitFrames(const unsigned char* frames, std::size_t count, std::int16_t* target) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* sample = frames + i * FrameBytes;
        // The cast restores the sign: bytes FF FF (hex) make 65535, which becomes -1.
        target[i] = static_cast<std::int16_t>(sample[0] | sample[1] << 8);
    }
}

// 16-bit frames as floats: one channel, or the mean of two (exact in float:
// the sum of two 16-bit values has 17 bits, and halving it is exact).
template <std::size_t FrameBytes>
void sixteenBitFloats(const unsigned char* frames, std::size_t count, float* target) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* sample = frames + i * FrameBytes;
        target[i] = static_cast<std::int16_t>(sample[0] | sample[1] << 8);
    }
}

void sixteenBitStereoMix(const unsigned char* frames, std::size_t count, float* target) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* frame = frames + i * 4;
        // The sum is taken in int, where even -32768 twice fits; values 3 and 4 give 3.5.
        const int left = static_cast<std::int16_t>(frame[0] | frame[1] << 8);
        const int right = static_cast<std::int16_t>(frame[2] | frame[3] << 8);
        target[i] = static_cast<float>(left + right) * 0.5f;
    }
}

bool sixteenBitInteger(const FrameLayout& layout) {
    return layout.encoding.kind == SampleEncoding::Kind::integer && layout.encoding.containerBytes == 2;
}

// Not for the mix, whose 0 would wrap to a huge offset. Channel 2 of 3-byte samples starts at byte
// 3.
std::size_t channelOffset(const FrameLayout& layout, ChannelChoice channel) {
    return static_cast<std::size_t>(channel.channel - 1) * layout.encoding.containerBytes;
}

} // namespace

void requireChannel(ChannelChoice channel, int channels) {
    const int present = std::max(1, channels);
    if (!channel.isMix() && channel.channel > present)
        throw std::runtime_error(text::fill(_("the recording has no channel {}; it has {}"),
                                            {std::to_string(channel.channel), std::to_string(present)}));
}

void convertTo16Bit(const unsigned char* frames, std::size_t count, const FrameLayout& layout, ChannelChoice channel,
                    std::int16_t* target) {
    const std::size_t frameBytes = layout.frameBytes();
    // The mix of a single channel is that channel, so it takes the direct paths below with no
    // offset.
    if (channel.isMix() && layout.channels > 1) {
        for (std::size_t i = 0; i < count; ++i) target[i] = roundedTo16Bit(mixedValue(frames + i * frameBytes, layout));
        return;
    }
    if (!channel.isMix()) frames += channelOffset(layout, channel);
    const std::size_t width = layout.encoding.containerBytes;
    if (layout.encoding.kind == SampleEncoding::Kind::floatingPoint) {
        for (std::size_t i = 0; i < count; ++i)
            target[i] = roundedTo16Bit(floatingPoint(frames + i * frameBytes, width) * 32768.0);
        return;
    }
    // Floating point has already returned, so the width alone identifies 16-bit integers here; a
    // four-byte frame then means two channels.
    if (width == 2 && frameBytes == 2) return sixteenBitFrames<2>(frames, count, target);
    if (width == 2 && frameBytes == 4) return sixteenBitFrames<4>(frames, count, target);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* sample = frames + i * frameBytes;
        // A one-byte sample has no second byte for topTwoBytes. Its midpoint 128 becomes 0, and
        // its ends 0 and 255 become -32768 and 32512.
        target[i] = width == 1 ? static_cast<std::int16_t>((sample[0] - 128) * 256) : topTwoBytes(sample, width);
    }
}

void convertToFloat(const unsigned char* frames, std::size_t count, const FrameLayout& layout, ChannelChoice channel,
                    float* target) {
    const std::size_t frameBytes = layout.frameBytes();
    if (channel.isMix() && layout.channels > 1) {
        if (sixteenBitInteger(layout) && layout.channels == 2) return sixteenBitStereoMix(frames, count, target);
        for (std::size_t i = 0; i < count; ++i)
            target[i] = static_cast<float>(mixedValue(frames + i * frameBytes, layout));
        return;
    }
    if (!channel.isMix()) frames += channelOffset(layout, channel);
    // Unlike in convertTo16Bit, floating point has not been split off yet, so the kind is tested
    // along with the frame size. Four bytes could also be one 32-bit sample.
    if (sixteenBitInteger(layout) && frameBytes == 2) return sixteenBitFloats<2>(frames, count, target);
    if (sixteenBitInteger(layout) && frameBytes == 4) return sixteenBitFloats<4>(frames, count, target);
    // Narrowing to float can round wide integers: the largest 32-bit sample, just under 32768,
    // becomes exactly 32768.
    for (std::size_t i = 0; i < count; ++i)
        target[i] = static_cast<float>(fullValue(frames + i * frameBytes, layout.encoding));
}
