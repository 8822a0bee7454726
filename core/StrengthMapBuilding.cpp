/*
 * Collects step columns into a map of bounded size. add folds each step into a pending column by
 * maximum and moves it to the map once it spans stepsPerColumn_ steps; when the map outgrows its
 * budget, mergePairs halves it and doubles that span. finish flushes the partial column and scales
 * the values.
 */
#include "core/StrengthMapBuilding.h"

#include <algorithm>
#include <utility>

// pending_ takes its size from frequencies before the body moves them away.
StrengthMapBuilder::StrengthMapBuilder(std::vector<double> frequencies, double stepSeconds, std::uint32_t columnBudget)
    : columnBudget_(std::max<std::uint32_t>(2, columnBudget)), pending_(frequencies.size(), ShortFloat{}) {
    map_.frequencies = std::move(frequencies);
    map_.stepSeconds = stepSeconds;
}

void StrengthMapBuilder::reserve(std::uint32_t steps) {
    // One column beyond the budget, since add appends before it merges.
    const std::size_t columns = std::min<std::size_t>(map_.columns + steps / stepsPerColumn_ + 1, columnBudget_ + 1);
    map_.values.reserve(columns * pending_.size());
}

// Positive floats keep their order as ShortFloat codes.
void StrengthMapBuilder::add(const ShortFloat* column) {
    const std::size_t rows = pending_.size();
    if (rows == 0) return;
    for (std::size_t row = 0; row < rows; ++row) pending_[row] = std::max(pending_[row], column[row]);
    if (++pendingSteps_ < stepsPerColumn_) return;
    map_.values.insert(map_.values.end(), pending_.begin(), pending_.end());
    ++map_.columns;
    std::fill(pending_.begin(), pending_.end(), ShortFloat{});
    pendingSteps_ = 0;
    if (map_.columns > columnBudget_) mergePairs();
}

// Every two columns become one; an odd last column goes on filling.
void StrengthMapBuilder::mergePairs() {
    const std::size_t rows = pending_.size();
    std::vector<ShortFloat>& values = map_.values;
    const std::uint32_t pairs = map_.columns / 2;
    // Works in place: the target column never lies beyond the pair being read.
    for (std::uint32_t column = 0; column < pairs; ++column)
        for (std::size_t row = 0; row < rows; ++row)
            values[column * rows + row] =
                std::max(values[2 * column * rows + row], values[(2 * column + 1) * rows + row]);
    if (map_.columns % 2 == 1) {
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(2 * pairs * rows), rows, pending_.begin());
        // Set before the span doubles, so the returned column counts as half full.
        pendingSteps_ = stepsPerColumn_;
    }
    map_.columns = pairs;
    values.resize(std::size_t{pairs} * rows);
    stepsPerColumn_ *= 2;
    map_.stepSeconds *= 2;
}

StrengthMap StrengthMapBuilder::finish(float strongest) {
    if (pendingSteps_ > 0) {
        map_.values.insert(map_.values.end(), pending_.begin(), pending_.end());
        ++map_.columns;
        pendingSteps_ = 0;
    }
    // A silent recording, with strongest 0, gives zeros instead of a division by zero.
    for (ShortFloat& value : map_.values)
        value = toShortFloat(strongest > 0 ? fromShortFloat(value) / strongest : 0.0f);
    return std::move(map_);
}
