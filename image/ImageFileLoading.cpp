#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "image/ImageSurface.h"
#include "platform/InputFile.h"
#include "platform/PictureDecoder.h"

namespace {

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

}  // namespace

bool ImageSurface::loadFile(const char* fileName, std::int32_t maxPictureSide) {
    if (!fileName) return false;
    // Both forms are plain ASCII, and in UTF-8 no byte of a multi-byte
    // character is ASCII, so a byte search cannot match inside one.
    if (std::strstr(fileName, ".TGA") || std::strstr(fileName, ".tga")) return loadTGA(fileName);
    return loadPicture(fileName, maxPictureSide);
}

bool ImageSurface::loadTGA(const char* fileName) {
    if (!fileName) return false;
    platform::InputFile file;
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

namespace {

// The decoder writes straight into the bitmap selected into the surface's
// context, top row first.
class SurfaceTarget final : public platform::PictureTarget {
public:
    explicit SurfaceTarget(ImageSurface& surface) : surface_(surface) {}
    SurfaceTarget(const SurfaceTarget&) = delete;
    SurfaceTarget& operator=(const SurfaceTarget&) = delete;
    ~SurfaceTarget() {
        if (selected_) surface_.deselectFromContext();
    }

    std::uint8_t* beginPicture(std::int32_t width, std::int32_t height, std::int32_t& pitch) override {
        if (selected_ || !surface_.create(width, height)) return nullptr;
        surface_.selectIntoContext();
        selected_ = true;
        Bitmap* target = surface_.dc->selected();
        pitch = target->pitch;
        return target->bits.get();
    }

private:
    ImageSurface& surface_;
    bool selected_ = false;
};

}  // namespace

bool ImageSurface::loadPicture(const char* fileName, std::int32_t maxSide) {
    SurfaceTarget target(*this);
    return platform::decodePicture(fileName, maxSide, target);
}
