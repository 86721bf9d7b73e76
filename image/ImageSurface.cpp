#include "image/ImageSurface.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The largest bitmap the allocator hands out: 2^28 pixels (1 GiB). It keeps
// every byte offset and the pitch inside 32 bits and refuses sizes no texture
// could use, instead of letting a damaged file header ask for tens of
// gigabytes.
constexpr std::int64_t MAX_SURFACE_PIXELS = std::int64_t{1} << 28;

// The grey weights as single-precision values; each channel's term is formed
// in double precision and rounded to float, exactly as the atlas expects, so
// a table per channel gives the same bits as computing it per pixel.
struct GreyTerms {
    float green[256];
    float blue[256];
    float red[256];
    GreyTerms() {
        for (int v = 0; v < 256; ++v) {
            green[v] = static_cast<float>((v / 255.0) * static_cast<double>(0.59f));
            blue[v] = static_cast<float>((v / 255.0) * static_cast<double>(0.11f));
            red[v] = static_cast<float>((v / 255.0) * static_cast<double>(0.3f));
        }
    }
};

}  // namespace

ImageSurface::~ImageSurface() { destroy(); }

bool ImageSurface::create(std::int32_t newWidth, std::int32_t newHeight) {
    if (dc && previousObject) {
        dc->selectObject(previousObject);
        previousObject = nullptr;
    }
    delete bitmap;
    bitmap = nullptr;
    delete dc;
    dc = nullptr;

    width = newWidth;
    height = newHeight;
    pitch = static_cast<std::int32_t>(((std::int64_t{newWidth} * 32 + 31) / 8) & ~std::int64_t{3});
    previousObject = nullptr;
    pixels = nullptr;

    dc = new (std::nothrow) DrawingContext;
    if (!dc) return false;

    bitmapInfo = BitmapInfo{};
    bitmapInfo.header.size = 40;
    bitmapInfo.header.width = width;
    bitmapInfo.header.height = -height;
    bitmapInfo.header.planes = 1;
    bitmapInfo.header.bitCount = 32;
    bitmapInfo.header.compression = 0;

    if (width <= 0 || height <= 0 || std::int64_t{width} * height > MAX_SURFACE_PIXELS) {
        destroy();
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
    // The pixels are not cleared: every filler writes all of them (the TGA
    // reader and the decoder every pixel, the font atlas a background fill
    // first), and clearing costs as much as a tenth of a texture's decode.
    bitmap = new (std::nothrow) Bitmap;
    if (bitmap) bitmap->bits.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!bitmap || !bitmap->bits) {
        destroy();
        return false;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pitch = pitch;
    pixels = bitmap->bits.get();
    return true;
}

void ImageSurface::destroy() {
    if (dc && previousObject) {
        dc->selectObject(previousObject);
        previousObject = nullptr;
    }
    if (bitmap) {
        // A bitmap still selected (without a saved previous object) must not
        // stay reachable from the context.
        if (dc && dc->selected() == bitmap) dc->selectObject(nullptr);
        delete bitmap;
        bitmap = nullptr;
    }
    if (dc) {
        delete dc;
        dc = nullptr;
    }
    pitch = 0;
    height = 0;
    width = 0;
    previousObject = nullptr;
    pixels = nullptr;
}

void ImageSurface::selectIntoContext() {
    if (!dc) return;
    Bitmap* replaced = dc->selectObject(bitmap);
    // Selecting twice must not lose the object the first selection replaced.
    if (replaced != bitmap) previousObject = replaced;
}

void ImageSurface::deselectFromContext() {
    if (dc && previousObject) {
        dc->selectObject(previousObject);
        previousObject = nullptr;
    } else if (dc && dc->selected() == bitmap) {
        dc->selectObject(nullptr);
    }
}

void ImageSurface::copyFromRows(std::int32_t rowWidth, std::int32_t bytesPerPixel, const std::uint8_t* rows,
                                std::int32_t rowCount) {
    if (!rows || !pixels || rowWidth <= 0 || rowCount <= 0) return;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return;
    // The source stride is the caller's width; only what fits the surface is
    // written.
    const std::size_t sourceStride = static_cast<std::size_t>(rowWidth) * static_cast<std::size_t>(bytesPerPixel);
    const std::int32_t columns = rowWidth < width ? rowWidth : width;
    const std::int32_t count = rowCount < height ? rowCount : height;
    for (std::int32_t r = 0; r < count; ++r) {
        const std::uint8_t* source = rows + static_cast<std::size_t>(r) * sourceStride;
        std::uint8_t* target = pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(pitch);
        switch (bytesPerPixel) {
        case 4:
            std::memcpy(target, source, static_cast<std::size_t>(columns) * 4);
            break;
        case 3:
            for (std::int32_t x = 0; x < columns; ++x, source += 3, target += 4) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = 255;
            }
            break;
        default:
            for (std::int32_t x = 0; x < columns; ++x, ++source, target += 4) {
                target[0] = target[1] = target[2] = *source;
                target[3] = 255;
            }
            break;
        }
    }
}

void ImageSurface::toGreyscale(std::uint8_t* output) const {
    if (!output || !pixels) return;
    static const GreyTerms terms;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        for (std::int32_t x = 0; x < width; ++x, pixel += 4) {
            const double sum = (static_cast<double>(terms.green[pixel[1]]) + static_cast<double>(terms.blue[pixel[0]])) +
                               static_cast<double>(terms.red[pixel[2]]);
            *output++ = static_cast<std::uint8_t>(static_cast<int>(sum * 255.0));
        }
    }
}

void ImageSurface::flipVertical() {
    if (!pixels || height < 2) return;
    // Swapping rows pairwise through one row of scratch gives the same image
    // as copying the whole picture aside and back, with one row of extra
    // memory instead of a second image.
    const std::size_t rowBytes = static_cast<std::size_t>(pitch);
    const std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[rowBytes]);
    for (std::int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels + static_cast<std::size_t>(top) * rowBytes;
        std::uint8_t* b = pixels + static_cast<std::size_t>(bottom) * rowBytes;
        std::memcpy(scratch.get(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, scratch.get(), rowBytes);
    }
}
