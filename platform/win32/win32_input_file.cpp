#include "platform/InputFile.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>

namespace {

// ReadFile takes a 32-bit count; larger reads go in pieces of this size.
constexpr DWORD MAX_READ_BYTES = DWORD{1} << 30;

// The path as UTF-16. Names are UTF-8 (the program's own names are plain
// ASCII); a name that is not valid UTF-8 is taken in the ANSI code page, the
// narrow encoding Windows itself would have read it in.
std::unique_ptr<wchar_t[]> widePath(const char* fileName) {
    for (const UINT codePage : {UINT{CP_UTF8}, UINT{CP_ACP}}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int length = MultiByteToWideChar(codePage, flags, fileName, -1, nullptr, 0);
        if (length <= 0) continue;
        std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[static_cast<std::size_t>(length)]);
        if (!wide) return nullptr;
        if (MultiByteToWideChar(codePage, flags, fileName, -1, wide.get(), length) == length) return wide;
    }
    return nullptr;
}

HANDLE toHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

namespace platform {

bool InputFile::open(const char* fileName) {
    close();
    if (!fileName || !fileName[0]) return false;
    const std::unique_ptr<wchar_t[]> path = widePath(fileName);
    if (!path) return false;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened at all.
    // Opening a named pipe without a free instance fails at once rather than
    // waiting, and a device or a pipe that does open is refused by its type
    // below before anything is read from it.
    const HANDLE handle = CreateFileW(path.get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<std::intptr_t>(handle);

    BY_HANDLE_FILE_INFORMATION information{};
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(handle, &size) ||
        size.QuadPart < 0) {
        close();
        return false;
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::size_t InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (handle_ == -1 || !buffer) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t left = count - done;
        const DWORD piece = left < MAX_READ_BYTES ? static_cast<DWORD>(left) : MAX_READ_BYTES;
        // The offset travels in the OVERLAPPED block; on a handle opened for
        // synchronous reads the call still returns only when the read is done.
        const std::uint64_t position = offset + done;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        if (!ReadFile(toHandle(handle_), out + done, piece, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

void InputFile::close() {
    if (handle_ != -1) CloseHandle(toHandle(handle_));
    handle_ = -1;
    size_ = 0;
}

}  // namespace platform
