#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "enhanced/VectorKernels.h"

// The largest value of any range of an array in two lookups: level k holds
// the maximum of the 2^k values from each index, built in a few vectorised
// passes. Pitch estimation asks for the peak of every partial's bins of
// every candidate, far more often than the spectrum changes. The levels lie
// one after another, each as long as the array (its last 2^k - 1 values
// unused), so that a range resolves to two plain indices.
class RangeMaxima {
public:
    // A range, resolved to the two blocks that cover it.
    struct Query {
        std::uint32_t first;  // index of the block that starts where the range does
        std::uint32_t second; // index of the block that ends where the range does
    };

    struct Span {
        std::uint32_t first;
        std::uint32_t last; // inclusive
    };

    // Levels needed for ranges of up to length values.
    static std::uint32_t levelsFor(std::uint32_t length) {
        std::uint32_t level = 0;
        while ((2u << level) <= length) ++level;
        return level + 1;
    }

    // first .. last of an array of count values.
    static Query query(std::uint32_t first, std::uint32_t last, std::uint32_t count) {
        const std::uint32_t level = levelsFor(last - first + 1) - 1;
        return {level * count + first, level * count + last + 1 - (1u << level)};
    }

    // Rebuilds the levels up to levelCount - 1 over count values, the first
    // available of them from values and the rest zeros.
    void build(const float* values, std::uint32_t available, std::uint32_t count, std::uint32_t levelCount) {
        count_ = count;
        levels_.assign(std::size_t{count} * levelCount, 0.0f);
        std::copy(values, values + std::min(available, count), levels_.begin());
        for (std::uint32_t k = 1; k < levelCount; ++k) mend(k, 0, count);
    }

    // Takes in the new values of the spans (ascending by first, within the
    // built count) and mends only the blocks that hold them.
    void update(const float* values, const std::vector<Span>& spans) {
        for (const Span& span : spans) std::copy(values + span.first, values + span.last + 1, levels_.begin() + span.first);
        const auto levelCount = static_cast<std::uint32_t>(levels_.size() / std::max(1u, count_));
        for (std::uint32_t k = 1; k < levelCount; ++k) {
            const std::uint32_t reach = (1u << k) - 1; // a block of level k starts this far before a value
            std::uint32_t done = 0;                    // blocks before this are mended
            for (const Span& span : spans) {
                const std::uint32_t from = std::max(done, span.first >= reach ? span.first - reach : 0);
                const std::uint32_t to = span.last + 1;
                if (from < to) mend(k, from, to);
                done = std::max(done, to);
            }
        }
    }

    float max(const Query& q) const {
        const float a = levels_[q.first];
        const float b = levels_[q.second];
        return a < b ? b : a;
    }

private:
    // Blocks from .. to - 1 of level k from level k - 1.
    void mend(std::uint32_t k, std::uint32_t from, std::uint32_t to) {
        const std::uint32_t half = 1u << (k - 1);
        const std::uint32_t valid = count_ > (2 * half - 1) ? count_ - (2 * half - 1) : 0;
        to = std::min(to, valid);
        if (from >= to) return;
        const float* a = levels_.data() + std::size_t{k - 1} * count_;
        enhanced::pairwiseMax(a + from, a + half + from, levels_.data() + std::size_t{k} * count_ + from, to - from);
    }

    std::uint32_t count_ = 0;
    std::vector<float> levels_;
};
