#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/InputFile.h"

namespace platform {

bool InputFile::open(const char* fileName) {
    close();
    // O_NONBLOCK keeps a FIFO given in place of an image from blocking the
    // open; it changes nothing for a regular file.
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    handle_ = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        return false;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::size_t InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (handle_ < 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(static_cast<int>(handle_), out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void InputFile::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
    size_ = 0;
}

}  // namespace platform
