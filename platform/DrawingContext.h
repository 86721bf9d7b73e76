#pragma once
// A memory drawing context: the 2D drawing target of an ImageSurface.
//
// A Bitmap holds 32-bit BGRA pixels, rows top-down, pitch 4 x width. While a
// bitmap is selected into a DrawingContext, the drawing operations below
// write into those very pixels. The picture decoder and the font rasteriser
// draw through it.

#include <cstdint>
#include <memory>

struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;                 // bytes per row
    std::unique_ptr<std::uint8_t[]> bits;   // height x pitch bytes
};

class DrawingContext {
public:
    // Selects a bitmap (or null) and returns the one it replaces.
    Bitmap* selectObject(Bitmap* bitmap);
    Bitmap* selected() const { return selected_; }

    // Fills [left, right) x [top, bottom), clipped to the bitmap, with the
    // colour (blue, green, red, alpha bytes).
    void fillRect(int left, int top, int right, int bottom, std::uint8_t blue, std::uint8_t green,
                  std::uint8_t red, std::uint8_t alpha);

    // Blends an 8-bit coverage map (rows top-down, `pitch` bytes apart) in the
    // text colour over the selected bitmap with its top-left corner at (x, y),
    // clipped to the bitmap; coverage 255 gives the text colour, 0 leaves the
    // pixel unchanged. Used by the font rasteriser.
    void drawCoverage(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch);

    void setTextColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

private:
    Bitmap* selected_ = nullptr;
    std::uint8_t textRed_ = 0;
    std::uint8_t textGreen_ = 0;
    std::uint8_t textBlue_ = 0;
};
