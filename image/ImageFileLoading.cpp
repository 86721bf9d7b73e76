#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "image/ImageSurface.h"

namespace {

// A file opened for reading; closed by the destructor on every path.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close(); }

    // Only regular files are read. O_NONBLOCK keeps a FIFO given in place
    // of an image from blocking the open; it changes nothing for a regular
    // file.
    bool open(const char* fileName) {
        fd_ = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return false;
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            close();
            return false;
        }
        size_ = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes at `offset`; returns how many arrived. A
    // short count means end of file or a read error; callers treat both as
    // missing data.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// ---- TGA ----

constexpr std::size_t TGA_HEADER_BYTES = 18;
constexpr std::uint8_t TGA_HAS_COLOUR_MAP = 1;
constexpr std::uint8_t TGA_TRUE_COLOUR = 2;
constexpr std::uint8_t TGA_GREY = 3;
constexpr std::uint8_t TGA_ORIGIN_MASK = 0x30;
constexpr std::uint8_t TGA_ORIGIN_TOP_LEFT = 0x20;

// A file shorter than its header promises still loads with the missing
// bytes as 0, as long as it lacks no more bytes than it holds, or no more
// than 64 KiB. Beyond that the header cannot be backed by the file (a few
// damaged bytes asking for gigabytes) and the file is refused, so the memory
// a load takes stays in proportion to the file's own size.
constexpr std::size_t TGA_MISSING_BYTES_ALLOWED = 64u << 10;

struct TgaLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 0;
    std::size_t rowBytes = 0;
    std::size_t totalBytes = 0;
    std::uint64_t pixelOffset = 0;
    std::size_t availableBytes = 0;  // pixel bytes the file actually holds, at most totalBytes
    bool topRowFirst = false;
};

std::uint16_t readLittleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool describeTga(const std::uint8_t (&header)[TGA_HEADER_BYTES], std::uint64_t fileSize, TgaLayout& layout) {
    const std::uint8_t idLength = header[0];
    const std::uint8_t imageType = header[2];
    const std::uint8_t depth = header[16];
    const std::uint8_t descriptor = header[17];

    // Uncompressed true-colour at 8, 24 or 32 bits, or uncompressed grey at
    // 8 bits. Colour-mapped files (type 1) are refused rather than shown with
    // their palette read as pixels; run-length types are refused.
    const bool trueColour = imageType == TGA_TRUE_COLOUR && (depth == 8 || depth == 24 || depth == 32);
    const bool grey = imageType == TGA_GREY && depth == 8;
    if (!trueColour && !grey) return false;

    layout.width = readLittleEndian16(header + 12);
    layout.height = readLittleEndian16(header + 14);
    if (layout.width == 0 || layout.height == 0) return false;
    layout.bytesPerPixel = depth / 8;
    layout.rowBytes = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.bytesPerPixel);
    layout.totalBytes = layout.rowBytes * static_cast<std::size_t>(layout.height);
    // A true-colour or grey file may still carry a colour map (colour map
    // type 1); it sits between the image ID and the pixels and is skipped.
    std::uint64_t colourMapBytes = 0;
    if (header[1] == TGA_HAS_COLOUR_MAP) {
        colourMapBytes = std::uint64_t{readLittleEndian16(header + 5)} * ((header[7] + 7u) / 8u);
    }
    layout.pixelOffset = TGA_HEADER_BYTES + idLength + colourMapBytes;
    const std::uint64_t inFile = fileSize > layout.pixelOffset ? fileSize - layout.pixelOffset : 0;
    layout.availableBytes = static_cast<std::size_t>(inFile < layout.totalBytes ? inFile : layout.totalBytes);
    layout.topRowFirst = (descriptor & TGA_ORIGIN_MASK) == TGA_ORIGIN_TOP_LEFT;

    const std::size_t missingBytes = layout.totalBytes - layout.availableBytes;
    return missingBytes <= layout.availableBytes || missingBytes <= TGA_MISSING_BYTES_ALLOWED;
}

// ---- Pictures ----

// Larger picture files than this are not read into memory: the decoded image
// could not fit the largest surface anyway.
constexpr std::uint64_t MAX_PICTURE_FILE_BYTES = std::uint64_t{1} << 30;

// A Huffman-coded JPEG (baseline or progressive) spends at least one bit on
// every 8 x 8 block of its first component, so a complete one holds at most
// 512 pixels per byte of file. An arithmetic-coded stream whose data is
// missing is decoded as if it were all zeros, without a warning: a file of a
// hundred bytes can then claim a picture of a gigabyte and load as a flat
// grey image. Pictures above 2^22 pixels (2048 x 2048) must therefore be
// backed by their file at that rate; smaller ones always decode.
constexpr std::int64_t PICTURE_PIXELS_ALWAYS_DECODED = std::int64_t{1} << 22;
constexpr std::int64_t MAX_PICTURE_PIXELS_PER_FILE_BYTE = 512;

class JpegDecompressor {
public:
    JpegDecompressor() : handle_(tjInitDecompress()) {}
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
    ~JpegDecompressor() {
        if (handle_) tjDestroy(handle_);
    }
    tjhandle get() const { return handle_; }

private:
    tjhandle handle_;
};

}  // namespace

bool ImageSurface::loadFile(const char* fileName) {
    if (!fileName) return false;
    // Both forms are plain ASCII, and in UTF-8 no byte of a multi-byte
    // character is ASCII, so a byte search cannot match inside one.
    if (std::strstr(fileName, ".TGA") || std::strstr(fileName, ".tga")) return loadTGA(fileName);
    return loadPicture(fileName);
}

bool ImageSurface::loadTGA(const char* fileName) {
    if (!fileName) return false;
    InputFile file;
    if (!file.open(fileName)) return false;

    // A short file leaves the missing header bytes 0; a depth of 0 refuses it.
    std::uint8_t header[TGA_HEADER_BYTES] = {};
    file.readAt(0, header, sizeof header);
    TgaLayout layout;
    if (!describeTga(header, file.size(), layout)) return false;
    // Made before anything is read, so a picture too large for any surface
    // is refused without reading the file.
    if (!create(layout.width, layout.height)) return false;

    // The buffer is zero-filled, so bytes missing at the end of a short file
    // read as 0.
    const std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[layout.totalBytes]());
    file.readAt(layout.pixelOffset, rows.get(), layout.availableBytes);
    file.close();

    if (!layout.topRowFirst) {
        // Stored bottom row first: stored row i becomes row height - 1 - i.
        const std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[layout.rowBytes]);
        for (std::int32_t top = 0, bottom = layout.height - 1; top < bottom; ++top, --bottom) {
            std::uint8_t* a = rows.get() + static_cast<std::size_t>(top) * layout.rowBytes;
            std::uint8_t* b = rows.get() + static_cast<std::size_t>(bottom) * layout.rowBytes;
            std::memcpy(scratch.get(), a, layout.rowBytes);
            std::memcpy(a, b, layout.rowBytes);
            std::memcpy(b, scratch.get(), layout.rowBytes);
        }
    }

    copyFromRows(layout.width, layout.bytesPerPixel, rows.get(), layout.height);
    return true;
}

bool ImageSurface::loadPicture(const char* fileName) {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t dataBytes = 0;
    {
        InputFile file;
        if (!file.open(fileName)) return false;
        if (file.size() == 0 || file.size() > MAX_PICTURE_FILE_BYTES) return false;
        const auto fileBytes = static_cast<std::size_t>(file.size());
        data.reset(new (std::nothrow) std::uint8_t[fileBytes]);
        if (!data) return false;
        dataBytes = file.readAt(0, data.get(), fileBytes);
    }
    if (dataBytes == 0) return false;

    JpegDecompressor decompressor;
    if (!decompressor.get()) return false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decompressor.get(), data.get(), static_cast<unsigned long>(dataBytes), &pictureWidth,
                            &pictureHeight, &subsampling, &colourspace) != 0) {
        return false;
    }
    const std::int64_t picturePixels = std::int64_t{pictureWidth} * pictureHeight;
    if (picturePixels > PICTURE_PIXELS_ALWAYS_DECODED &&
        picturePixels / MAX_PICTURE_PIXELS_PER_FILE_BYTE > static_cast<std::int64_t>(dataBytes)) {
        return false;
    }
    if (!create(pictureWidth, pictureHeight)) return false;

    // The decoder draws into the bitmap selected into the surface's context,
    // top row first; TJPF_BGRA gives exactly the surface's byte order with
    // the fourth byte 255. A warning (a truncated or damaged stream) is a
    // failure: the picture would otherwise come back partly grey.
    selectIntoContext();
    Bitmap* target = dc->selected();
    const int result = tjDecompress2(decompressor.get(), data.get(), static_cast<unsigned long>(dataBytes),
                                     target->bits.get(), target->width, target->pitch, target->height, TJPF_BGRA,
                                     TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS);
    deselectFromContext();
    return result == 0;
}
