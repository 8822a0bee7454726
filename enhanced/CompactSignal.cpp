/*
 * Stores a signal as 16-bit codes with one scale per full block, plus a float tail for the block
 * still being filled. Values enter through append, which seals the tail whenever it is full; copy
 * undoes the coding and reads the tail directly. Indexing relies on stored_ being a multiple of
 * blockLength, which part and forget keep by moving codes and scales in whole blocks.
 */
#include "enhanced/CompactSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "wave/HugePages.h"

void CompactSignal::reserve(std::size_t count) {
    codes_.reserve(count);
    // The hint needs the address of the reserved buffer, so it follows the reserve; growth past
    // this capacity moves the codes to another buffer.
    preferHugePages(codes_.data(), codes_.capacity() * sizeof(std::int16_t));
    scales_.reserve(count / blockLength + 1);
}

void CompactSignal::append(const float* values, std::size_t count) {
    while (count > 0) {
        const std::size_t room = blockLength - tail_.size();
        const std::size_t taken = std::min(room, count);
        tail_.insert(tail_.end(), values, values + taken);
        values += taken;
        count -= taken;
        if (tail_.size() == blockLength) seal();
    }
}

// The tail becomes a block of codes.
void CompactSignal::seal() {
    float peak = 0.0f;
    for (float value : tail_) peak = std::max(peak, std::fabs(value));
    // The largest magnitude maps to 32767, so codes stay symmetric about zero: with a peak of 0.5,
    // the value -0.5 becomes -32767.
    const float scale = peak / 32767.0f;
    scales_.push_back(scale);
    // A silent block has scale 0; its codes are set to zero rather than divided by it.
    for (float value : tail_)
        codes_.push_back(scale > 0 ? static_cast<std::int16_t>(std::lround(value / scale)) : std::int16_t{0});
    stored_ += tail_.size();
    tail_.clear();
}

void CompactSignal::copy(std::int64_t first, std::size_t count, float* out) const {
    const auto total = static_cast<std::int64_t>(size());
    for (std::size_t i = 0; i < count;) {
        const std::int64_t at = first + static_cast<std::int64_t>(i);
        if (at < 0 || at >= total) {
            out[i++] = 0.0f;
            continue;
        }
        const auto index = static_cast<std::size_t>(at);
        if (index >= stored_) {
            out[i++] = tail_[index - stored_];
            continue;
        }
        // The rest of this block in one run.
        const std::size_t block = index / blockLength;
        // A run ends at the block's edge, since the next block has another scale: 20 sealed values
        // from 250 on are read as 6 and then 14.
        const std::size_t run = std::min({count - i, (block + 1) * blockLength - index, stored_ - index});
        const float scale = scales_[block];
        const std::int16_t* codes = codes_.data() + index;
        for (std::size_t j = 0; j < run; ++j) out[i + j] = static_cast<float>(codes[j]) * scale;
        i += run;
    }
}

std::vector<float> CompactSignal::values() const {
    std::vector<float> all(size());
    copy(0, all.size(), all.data());
    return all;
}

double CompactSignal::rmsLevel(double restShare) const {
    struct BlockSum {
        double squares;
        std::size_t count;
    };
    std::vector<BlockSum> blocks;
    blocks.reserve(size() / blockLength + 1);
    // A sealed block's squares from its codes, summed exactly as integers.
    for (std::size_t block = 0; block < scales_.size(); ++block) {
        const std::int16_t* codes = codes_.data() + block * blockLength;
        std::int64_t sum = 0;
        // The sum cannot overflow: 256 squares of at most 32767 come to about 2.7e11, and a single
        // square fits in 32 bits.
        for (std::size_t i = 0; i < blockLength; ++i) sum += std::int32_t{codes[i]} * codes[i];
        const double scale = scales_[block];
        blocks.push_back({static_cast<double>(sum) * scale * scale, blockLength});
    }
    if (!tail_.empty()) {
        double squares = 0.0;
        for (const float value : tail_) squares += static_cast<double>(value) * value;
        blocks.push_back({squares, tail_.size()});
    }
    double loudest = 0.0; // the largest mean square of a block
    for (const BlockSum& sum : blocks) loudest = std::max(loudest, sum.squares / static_cast<double>(sum.count));
    double squares = 0.0;
    std::size_t counted = 0;
    // Multiplying the count in lets a short tail be judged by its mean square like a full block; a
    // restShare of 0 keeps every block.
    for (const BlockSum& sum : blocks)
        if (sum.squares >= restShare * loudest * static_cast<double>(sum.count)) {
            squares += sum.squares;
            counted += sum.count;
        }
    return counted == 0 ? 0.0 : std::sqrt(squares / static_cast<double>(counted));
}

CompactSignal CompactSignal::part(std::size_t first, std::size_t count) const {
    CompactSignal result;
    result.sampleRate = sampleRate;
    first = std::min(first, size());
    // first is clamped before this, so the subtraction cannot wrap.
    count = std::min(count, size() - first);
    // Whole sealed blocks keep their codes and scale; what is left over
    // (under a block) stays as the floats those codes stand for.
    const std::size_t sealedEnd = std::min(first + count, stored_) / blockLength * blockLength;
    // With first 256, count 600 and 1024 sealed values, sealedEnd is 768: two blocks are taken
    // over as codes and 88 values go to the tail.
    const std::size_t sealedCount = sealedEnd > first ? sealedEnd - first : 0;
    if (sealedCount > 0) {
        result.codes_.assign(codes_.begin() + static_cast<std::ptrdiff_t>(first),
                             codes_.begin() + static_cast<std::ptrdiff_t>(first + sealedCount));
        result.scales_.assign(scales_.begin() + static_cast<std::ptrdiff_t>(first / blockLength),
                              scales_.begin() + static_cast<std::ptrdiff_t>((first + sealedCount) / blockLength));
    }
    result.stored_ = sealedCount;
    result.tail_.resize(count - sealedCount);
    copy(static_cast<std::int64_t>(first + sealedCount), result.tail_.size(), result.tail_.data());
    return result;
}

void CompactSignal::forget(std::size_t count) {
    // Rounded down to whole sealed blocks: with 1024 sealed, a count of 600 forgets 512. The tail
    // is never touched.
    count = std::min(count, stored_) / blockLength * blockLength;
    codes_.erase(codes_.begin(), codes_.begin() + static_cast<std::ptrdiff_t>(count));
    scales_.erase(scales_.begin(), scales_.begin() + static_cast<std::ptrdiff_t>(count / blockLength));
    stored_ -= count;
}

CompactSignal compacted(const std::vector<float>& samples, std::uint32_t sampleRate) {
    CompactSignal signal;
    signal.sampleRate = sampleRate;
    signal.append(samples.data(), samples.size());
    return signal;
}
