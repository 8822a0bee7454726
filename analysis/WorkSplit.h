#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace analysis {
// Threads a share-out may use; 0 means one per core. The tests vary it to
// show that no result depends on it.
inline std::atomic<unsigned> workerLimit{0};
} // namespace analysis

// Splits [0, count) into contiguous shares, one per core (fewer when a share
// would hold less than minimumShare items), and calls work(first, last) for
// each share on its own thread. Work on one item must not depend on the
// share it falls in, so the results do not depend on the number of cores.
template <typename Work>
void forEachShare(std::uint32_t count, std::uint32_t minimumShare, Work work) {
    const unsigned limit = analysis::workerLimit.load();
    const unsigned cores = limit > 0 ? limit : std::max(1u, std::thread::hardware_concurrency());
    const std::uint32_t byWork = std::max<std::uint32_t>(1, count / std::max<std::uint32_t>(1, minimumShare));
    const std::uint32_t shares = std::min<std::uint32_t>(cores, byWork);
    if (shares <= 1) {
        if (count > 0) work(std::uint32_t{0}, count);
        return;
    }
    std::vector<std::jthread> threads;
    for (std::uint32_t s = 1; s < shares; ++s) {
        const auto first = static_cast<std::uint32_t>(std::uint64_t{count} * s / shares);
        const auto last = static_cast<std::uint32_t>(std::uint64_t{count} * (s + 1) / shares);
        threads.emplace_back([&work, first, last] { work(first, last); });
    }
    work(std::uint32_t{0}, static_cast<std::uint32_t>(std::uint64_t{count} / shares));
}

// Frames worth a thread of their own: about a million multiply-adds.
inline std::uint32_t minimumFramesPerThread(std::uint32_t frameLength, std::size_t bins) {
    const std::uint64_t perFrame = std::max<std::uint64_t>(1, std::uint64_t{frameLength} * bins);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>((1u << 20) / perFrame, 1, 1u << 20));
}
