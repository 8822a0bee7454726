#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The largest value of any range of an array in two lookups: level k holds
// the maximum of the 2^k values from each index, built in a few vectorised
// passes. Pitch estimation asks for the peak of every partial's bins of
// every candidate, far more often than the spectrum changes.
class RangeMaxima {
public:
    // A range of first .. first + length - 1, resolved to its two lookups.
    struct Query {
        std::uint32_t level;
        std::uint32_t first;
        std::uint32_t second; // first of the block that ends where the range does
    };

    static Query query(std::uint32_t first, std::uint32_t last) {
        const std::uint32_t length = last - first + 1;
        std::uint32_t level = 0;
        while ((2u << level) <= length) ++level;
        return {level, first, last + 1 - (1u << level)};
    }

    // Rebuilds the levels up to levelCount - 1 over count values, the first
    // available of them from values and the rest zeros.
    void build(const float* values, std::uint32_t available, std::uint32_t count, std::uint32_t levelCount) {
        levels_.resize(levelCount);
        std::vector<float>& first = levels_[0];
        first.resize(count);
        const std::uint32_t copied = std::min(available, count);
        std::copy(values, values + copied, first.begin());
        std::fill(first.begin() + copied, first.end(), 0.0f);
        for (std::uint32_t k = 1; k < levelCount; ++k) {
            const std::vector<float>& below = levels_[k - 1];
            std::vector<float>& level = levels_[k];
            const std::uint32_t half = 1u << (k - 1);
            const std::uint32_t size = below.size() > half ? static_cast<std::uint32_t>(below.size()) - half : 0;
            level.resize(size);
            const float* a = below.data();
            const float* b = below.data() + half;
            float* out = level.data();
            for (std::uint32_t i = 0; i < size; ++i) out[i] = a[i] < b[i] ? b[i] : a[i];
        }
    }

    struct Span {
        std::uint32_t first;
        std::uint32_t last; // inclusive
    };

    // Takes in the new values of the spans (ascending by first, within the
    // built count) and mends only the blocks that hold them.
    void update(const float* values, const std::vector<Span>& spans) {
        for (const Span& span : spans)
            std::copy(values + span.first, values + span.last + 1, levels_[0].begin() + span.first);
        for (std::uint32_t k = 1; k < levels_.size(); ++k) {
            std::vector<float>& level = levels_[k];
            if (level.empty()) break;
            const std::uint32_t reach = (1u << k) - 1; // a block of level k starts this far before a value
            const float* a = levels_[k - 1].data();
            const float* b = a + (1u << (k - 1));
            float* out = level.data();
            const auto size = static_cast<std::uint32_t>(level.size());
            std::uint32_t done = 0; // blocks before this are mended
            for (const Span& span : spans) {
                const std::uint32_t from = std::max(done, span.first >= reach ? span.first - reach : 0);
                const std::uint32_t to = std::min(span.last + 1, size);
                for (std::uint32_t i = from; i < to; ++i) out[i] = a[i] < b[i] ? b[i] : a[i];
                done = std::max(done, to);
            }
        }
    }

    float max(const Query& q) const {
        const std::vector<float>& level = levels_[q.level];
        const float a = level[q.first];
        const float b = level[q.second];
        return a < b ? b : a;
    }

private:
    std::vector<std::vector<float>> levels_;
};
