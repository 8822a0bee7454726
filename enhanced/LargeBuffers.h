#pragma once

#include <cstdint>
#include <vector>

#include <sys/mman.h>

namespace enhanced {

// A zeroed vector of count values, stored in huge pages where the system
// offers them: the first touch of every 4 KB page of a long recording's
// tracks would otherwise cost a fault each.
template <typename T>
std::vector<T> largeBuffer(std::size_t count) {
    std::vector<T> buffer;
    buffer.reserve(count);
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= 2 * hugePage) {
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
        const std::uintptr_t alignedBegin = (begin + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t alignedEnd = (begin + bytes) & ~(hugePage - 1);
        if (alignedEnd > alignedBegin)
            ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
    }
    buffer.resize(count);
    return buffer;
}

} // namespace enhanced
