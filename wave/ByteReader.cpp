/*
 * Supplies bytes from a file or from memory, and buffers them for small reads. The source stands
 * ahead of the reader by the unread part of the buffer, filled_ - position_, while offset_ names
 * the next byte to hand out. Code that moves position_ or goes around the buffer has to keep these
 * in step.
 */
#include "wave/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <sys/types.h>

std::size_t FileSource::read(unsigned char* target, std::size_t count) {
    return std::fread(target, 1, count, file_);
}

// Measures by going to the end and back; a file that cannot be positioned gives no value.
std::optional<std::uint64_t> FileSource::remaining() {
    const long here = std::ftell(file_);
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return std::nullopt;
    const long end = std::ftell(file_);
    if (std::fseek(file_, here, SEEK_SET) != 0 || end < here) return std::nullopt;
    return static_cast<std::uint64_t>(end - here);
}

bool FileSource::seek(std::uint64_t offset) {
    // The limit is tested first, since a larger offset would not fit the signed off_t.
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool MemorySource::seek(std::uint64_t offset) {
    // The end itself is allowed, and the next read then gives 0 bytes. position_ never exceeds the
    // size, so the subtraction in read cannot wrap.
    if (offset > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(offset);
    return true;
}

std::size_t MemorySource::read(unsigned char* target, std::size_t count) {
    const std::size_t step = std::min(count, bytes_.size() - position_);
    if (step > 0) std::memcpy(target, bytes_.data() + position_, step);
    position_ += step;
    return step;
}

std::size_t ByteReader::read(unsigned char* target, std::size_t count) {
    const std::size_t done = readUncounted(target, count);
    offset_ += done;
    return done;
}

// Passes over bytes by reading them, so it also works where the source cannot seek, and the result
// counts bytes really present.
std::uint64_t ByteReader::skip(std::uint64_t count) {
    std::uint64_t done = 0;
    while (done < count) {
        if (position_ == filled_ && !refill()) break;
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, filled_ - position_));
        position_ += step;
        done += step;
    }
    offset_ += done;
    return done;
}

bool ByteReader::seek(std::uint64_t offset) {
    // Within the buffer, no need to ask the source.
    const std::uint64_t bufferStart = offset_ - position_;
    // With offset_ 70000 and position_ 4464 the buffer starts at 65536, so going to 66000 just
    // sets position_ to 464. The end of the buffer counts as inside; the next read refills.
    if (offset >= bufferStart && offset <= bufferStart + filled_) {
        position_ = static_cast<std::size_t>(offset - bufferStart);
        offset_ = offset;
        return true;
    }
    if (!source_.seek(offset)) return false;
    // The buffered bytes belong to the old place and must not be handed out after the move.
    position_ = filled_ = 0;
    offset_ = offset;
    return true;
}

// Leaves offset_ to its caller, read.
std::size_t ByteReader::readUncounted(unsigned char* target, std::size_t count) {
    std::size_t done = std::min(count, filled_ - position_);
    if (done > 0) std::memcpy(target, buffer_.data() + position_, done);
    position_ += done;
    // What is left goes straight from the source when it is large.
    if (count - done >= buffer_.size()) {
        // The buffer is used up here. Emptying it keeps offset_ - position_ true as the buffer's
        // start once read has added the count.
        position_ = filled_ = 0;
        while (done < count) {
            const std::size_t got = source_.read(target + done, count - done);
            // A short read alone does not stop the loop, only one that gives nothing.
            if (got == 0) break;
            done += got;
        }
        return done;
    }
    while (done < count) {
        if (position_ == filled_ && !refill()) break;
        const std::size_t step = std::min(count - done, filled_ - position_);
        std::memcpy(target + done, buffer_.data() + position_, step);
        position_ += step;
        done += step;
    }
    return done;
}
