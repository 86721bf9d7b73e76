#pragma once
// The system's in-memory image: 32-bit BGRA pixels, rows top-down, pitch
// 4 x width, and at the same time a target for 2D drawing while its bitmap is
// selected into its drawing context.
//
// A surface is always a local object of the routine that uses it; the
// destructor releases everything, also when an exception leaves the routine.

#include <cstdint>

#include "platform/DrawingContext.h"

// The description handed to the bitmap allocator (the layout of a
// BITMAPINFOHEADER; a negative height asks for top-down rows).
struct BitmapInfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

struct BitmapInfo {
    BitmapInfoHeader header;
    std::uint32_t colors[1] = {0};
};

// The largest side a picture file is kept at: a larger picture is decoded
// reduced (by 1/2, 1/4 or 1/8) to fit. The texture step passes the smaller
// of this and the largest texture the GL implementation takes.
constexpr std::int32_t kMaxPictureSide = 8192;

class ImageSurface {
public:
    ImageSurface() = default;
    ~ImageSurface();
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;

    bool create(std::int32_t width, std::int32_t height);
    void destroy();
    void selectIntoContext();
    void deselectFromContext();
    void copyFromRows(std::int32_t width, std::int32_t bytesPerPixel, const std::uint8_t* rows,
                      std::int32_t rowCount);
    void toGreyscale(std::uint8_t* output) const;
    void flipVertical();

    // maxPictureSide applies to picture files only; TGA files load whole.
    bool loadFile(const char* fileName, std::int32_t maxPictureSide = kMaxPictureSide);
    bool loadTGA(const char* fileName);

    DrawingContext* dc = nullptr;     // owns nothing but the selection; null when empty
    Bitmap* bitmap = nullptr;         // the pixels; null when empty
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    BitmapInfo bitmapInfo;
    Bitmap* previousObject = nullptr; // what selectIntoContext replaced in dc
    std::uint8_t* pixels = nullptr;   // first byte of the top row; belongs to bitmap

private:
    bool loadPicture(const char* fileName, std::int32_t maxSide);
};
