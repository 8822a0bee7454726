#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhanced/LargeBuffers.h"

// A value for every key of the analysed range at every analysis step (a
// piano roll of strengths or saliences). Step-major: a step's keys side by
// side, as the frame loop writes them.
template <typename Value>
class KeyMatrix {
public:
    KeyMatrix() = default;
    KeyMatrix(std::size_t keys, std::uint32_t steps)
        : values_(enhanced::largeBuffer<Value>(keys * steps)), keys_(keys), steps_(steps) {}

    std::size_t keys() const { return keys_; }
    std::uint32_t steps() const { return steps_; }

    Value& at(std::uint32_t step, std::size_t key) { return values_[std::size_t{step} * keys_ + key]; }
    const Value& at(std::uint32_t step, std::size_t key) const { return values_[std::size_t{step} * keys_ + key]; }
    // A step's keys, lowest first.
    Value* step(std::uint32_t step) { return values_.data() + std::size_t{step} * keys_; }
    const Value* step(std::uint32_t step) const { return values_.data() + std::size_t{step} * keys_; }

    // Every value, step after step.
    std::vector<Value>& values() { return values_; }
    const std::vector<Value>& values() const { return values_; }

private:
    std::vector<Value> values_;
    std::size_t keys_ = 0;
    std::uint32_t steps_ = 0;
};
