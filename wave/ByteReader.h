#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

// Where the bytes of a recording come from: a file or a buffer in memory.
// A read that stops early tells the end of the bytes from a read error.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to count bytes; fewer only at the end or on an error.
    virtual std::size_t read(unsigned char* target, std::size_t count) = 0;
    // True once a read failed for another reason than the end of the bytes.
    virtual bool failed() const = 0;
    // Bytes not yet read, when the source can tell (a pipe cannot).
    virtual std::optional<std::uint64_t> remaining() = 0;
    // Goes to the byte at offset from the start; false when the source
    // cannot go back (a pipe).
    virtual bool seek(std::uint64_t offset) = 0;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    std::size_t read(unsigned char* target, std::size_t count) override;
    bool failed() const override { return std::ferror(file_) != 0; }
    std::optional<std::uint64_t> remaining() override;
    bool seek(std::uint64_t offset) override;

private:
    std::FILE* file_;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(unsigned char* target, std::size_t count) override;
    bool failed() const override { return false; }
    std::optional<std::uint64_t> remaining() override { return bytes_.size() - position_; }
    bool seek(std::uint64_t offset) override;

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// Buffered reading over a source: the chunk search goes byte by byte, and a
// recording can hold megabytes of other chunks, so small reads come from a
// block buffer; large reads go straight to their target.
class ByteReader {
public:
    explicit ByteReader(ByteSource& source) : source_(source), buffer_(std::size_t{1} << 16) {}

    // Next byte, or -1 at the end (or on an error).
    int next() {
        if (position_ == filled_ && !refill()) return -1;
        ++offset_;
        return buffer_[position_++];
    }

    // The next byte without taking it, or -1 at the end.
    int peek() {
        if (position_ == filled_ && !refill()) return -1;
        return buffer_[position_];
    }

    // Passes over up to count bytes; returns how many were there.
    std::uint64_t skip(std::uint64_t count);

    // Bytes taken from the source so far.
    std::uint64_t offset() const { return offset_; }

    // Goes back (or on) to offset; false when the source cannot.
    bool seek(std::uint64_t offset);

    // Copies up to count bytes; returns how many were there.
    std::size_t read(unsigned char* target, std::size_t count);

    // Reads a little-endian field of width bytes; bytes past the end count
    // as 0 and make the result false.
    template <typename T>
    bool field(T& value, std::size_t width = sizeof(T)) {
        unsigned char bytes[4] = {};
        const bool complete = read(bytes, width) == width;
        std::uint32_t raw = 0;
        for (std::size_t i = width; i-- > 0;) raw = (raw << 8) | bytes[i];
        value = static_cast<T>(raw);
        return complete;
    }

    bool failed() const { return source_.failed(); }

    // Bytes left to read, when the source can tell.
    std::optional<std::uint64_t> remaining() {
        const std::optional<std::uint64_t> unread = source_.remaining();
        if (!unread) return std::nullopt;
        return *unread + (filled_ - position_);
    }

private:
    std::size_t readUncounted(unsigned char* target, std::size_t count);

    bool refill() {
        filled_ = source_.read(buffer_.data(), buffer_.size());
        position_ = 0;
        return filled_ > 0;
    }

    ByteSource& source_;
    std::vector<unsigned char> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t offset_ = 0; // of the next byte handed out
};
