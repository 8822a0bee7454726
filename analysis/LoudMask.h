#pragma once

#include <cstddef>
#include <cstdint>

namespace analysis {

// Sets bit i % 64 of words[i / 64] when |samples[i]| > threshold, for i below
// count; the bits past count in the last word stay 0. words holds
// (count + 63) / 64 entries.
void markLoudSamples(const std::int16_t* samples, std::size_t count, std::int16_t threshold, std::uint64_t* words);

} // namespace analysis
