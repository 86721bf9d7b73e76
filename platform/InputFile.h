#pragma once
// A file opened for reading, through the desktop's own file calls
// (platform/posix/: POSIX; platform/win32/: CreateFile). Closed by the
// destructor on every path.

#include <cstddef>
#include <cstdint>

namespace platform {

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close(); }

    // Only regular files are opened: a directory, a device or a pipe given in
    // place of an image is refused, and opening never blocks.
    bool open(const char* fileName);

    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes at `offset`; returns how many arrived. A
    // short count means end of file or a read error; callers treat both as
    // missing data.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count);

    void close();

private:
    std::intptr_t handle_ = -1;  // the desktop's file handle; -1 when closed
    std::uint64_t size_ = 0;
};

}  // namespace platform
