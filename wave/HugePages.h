#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

// Asks for huge pages for a large buffer where the system offers them: the
// first touch of every 4 KB page of a long recording's samples or tracks
// would otherwise cost a fault each. Call it before the buffer is touched.
inline void preferHugePages(const void* data, std::size_t bytes) {
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    if (bytes < 2 * hugePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t alignedBegin = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t alignedEnd = (begin + bytes) & ~(hugePage - 1);
    if (alignedEnd > alignedBegin)
        ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}
