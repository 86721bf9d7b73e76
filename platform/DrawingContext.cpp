/*
 * Writes solid rectangles and blended coverage maps straight into the pixels of the selected
 * bitmap. Both drawing calls first cut their area down with clipToBitmap, and the pointer
 * arithmetic that follows relies on that clipping to stay inside the buffer. With no bitmap
 * selected, or one without pixels, they do nothing. The text colour set last applies to each later
 * drawCoverage call.
 */
#include "platform/DrawingContext.h"

#include <algorithm>
#include <cstdint>

namespace {

// The part of [left, right) x [top, bottom) that lies inside the bitmap.
// Computed in 64 bits so that callers may pass any int without overflow.
struct Span {
    std::int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

Span clipToBitmap(const Bitmap& bitmap, std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom) {
    // An area wholly outside comes out inverted, which empty() detects: columns 12 to 15 on a
    // bitmap 10 wide give left 12, right 10.
    return {std::max<std::int64_t>(left, 0), std::max<std::int64_t>(top, 0),
            std::min<std::int64_t>(right, bitmap.width), std::min<std::int64_t>(bottom, bitmap.height)};
}

std::uint8_t blend(std::uint8_t destination, std::uint8_t source, unsigned coverage) {
    // Adding 127 rounds to nearest: source 200 over 100 at coverage 128 is (25600 + 12700 + 127) /
    // 255 = 150.
    return static_cast<std::uint8_t>((source * coverage + destination * (255u - coverage) + 127u) / 255u);
}

}  // namespace

// Only the pointer is kept, so the bitmap must outlive its selection.
Bitmap* DrawingContext::selectObject(Bitmap* bitmap) {
    Bitmap* previous = selected_;
    selected_ = bitmap;
    return previous;
}

void DrawingContext::fillRect(int left, int top, int right, int bottom, std::uint8_t blue, std::uint8_t green,
                              std::uint8_t red, std::uint8_t alpha) {
    if (!selected_ || !selected_->bits) return;
    const Span span = clipToBitmap(*selected_, left, top, right, bottom);
    if (span.empty()) return;
    for (std::int64_t y = span.top; y < span.bottom; ++y) {
        std::uint8_t* pixel = selected_->bits.get() + y * selected_->pitch + span.left * 4;
        for (std::int64_t x = span.left; x < span.right; ++x, pixel += 4) {
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
            pixel[3] = alpha;
        }
    }
}

void DrawingContext::drawCoverage(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch) {
    if (!selected_ || !selected_->bits || !coverage || width <= 0 || height <= 0) return;
    const Span span = clipToBitmap(*selected_, x, y, std::int64_t{x} + width, std::int64_t{y} + height);
    if (span.empty()) return;
    for (std::int64_t row = span.top; row < span.bottom; ++row) {
        // Skips the clipped part of the map: with x = -3 the span starts at 0 and reading starts
        // at map column 3.
        const std::uint8_t* source = coverage + (row - y) * pitch + (span.left - x);
        std::uint8_t* pixel = selected_->bits.get() + row * selected_->pitch + span.left * 4;
        for (std::int64_t column = span.left; column < span.right; ++column, ++source, pixel += 4) {
            const unsigned c = *source;
            if (c == 0) continue;
            // The fourth byte is not part of the text colour and is kept.
            pixel[0] = blend(pixel[0], textBlue_, c);
            pixel[1] = blend(pixel[1], textGreen_, c);
            pixel[2] = blend(pixel[2], textRed_, c);
        }
    }
}

void DrawingContext::setTextColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    textRed_ = red;
    textGreen_ = green;
    textBlue_ = blue;
}
