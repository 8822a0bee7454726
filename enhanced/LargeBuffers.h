#pragma once

#include <vector>

#include "wave/HugePages.h"

namespace enhanced {

// A zeroed vector of count values, stored in huge pages where the system
// offers them.
template <typename T>
std::vector<T> largeBuffer(std::size_t count) {
    std::vector<T> buffer;
    buffer.reserve(count);
    preferHugePages(buffer.data(), count * sizeof(T));
    buffer.resize(count);
    return buffer;
}

} // namespace enhanced
