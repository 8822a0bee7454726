#pragma once

#include <cstdint>
#include <vector>

#include "core/Transcription.h"

// Builds a StrengthMap a column (an analysis step) at a time. A picture
// shows at most a few thousand columns, so a long recording's map keeps
// at most columnBudget of them: past it, neighbouring columns merge by
// their maximum (as the picture itself merges them) and each column spans
// twice the time. The map stays bounded however long the recording.
class StrengthMapBuilder {
public:
    // 65,536 steps of 20 ms are 22 minutes; 88 keys of them take 11.5 MB.
    static constexpr std::uint32_t defaultColumnBudget = 1u << 16;

    StrengthMapBuilder(std::vector<double> frequencies, double stepSeconds,
                       std::uint32_t columnBudget = defaultColumnBudget);

    // Room for about steps more steps (a hint).
    void reserve(std::uint32_t steps);
    // One step's strengths, a value per frequency (lowest first).
    void add(const ShortFloat* column);
    // The map, every value divided by strongest.
    StrengthMap finish(float strongest);

private:
    void mergePairs();

    StrengthMap map_;
    std::uint32_t columnBudget_;
    std::uint32_t stepsPerColumn_ = 1;
    std::uint32_t pendingSteps_ = 0;   // steps merged into the column being filled
    std::vector<ShortFloat> pending_;
};
