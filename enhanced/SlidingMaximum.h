#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace enhanced {

// The largest value within reach steps either side of every step (each
// step enters and leaves the queue once).
inline std::vector<float> nearbyMaxima(const std::vector<float>& values, std::size_t reach) {
    std::vector<float> maxima(values.size());
    std::deque<std::size_t> candidates; // indices of decreasing values
    std::size_t next = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (; next < values.size() && next <= i + reach; ++next) {
            while (!candidates.empty() && values[candidates.back()] <= values[next]) candidates.pop_back();
            candidates.push_back(next);
        }
        while (candidates.front() + reach < i) candidates.pop_front();
        maxima[i] = values[candidates.front()];
    }
    return maxima;
}

// The largest of the values pushed at positions from a first one on, for
// values pushed one position after another: a queue of decreasing values
// in a ring, each entering and leaving once. At most Capacity positions
// apart from the first kept to the last.
template <typename Value, std::size_t Capacity>
class TrailingMaximum {
public:
    void clear() { head_ = tail_ = 0; }
    void push(std::int64_t position, Value value) {
        while (tail_ != head_ && values_[(tail_ - 1) % Capacity] <= value) --tail_;
        positions_[tail_ % Capacity] = position;
        values_[tail_ % Capacity] = value;
        ++tail_;
    }
    void dropBefore(std::int64_t first) {
        while (head_ != tail_ && positions_[head_ % Capacity] < first) ++head_;
    }
    // Value{} when none is kept.
    Value largest() const { return head_ == tail_ ? Value{} : values_[head_ % Capacity]; }

private:
    std::int64_t positions_[Capacity] = {};
    Value values_[Capacity] = {};
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
};

} // namespace enhanced
