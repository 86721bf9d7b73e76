/*
 * Checks the pixel layout, conversions and lifetime of ImageSurface by driving it directly and
 * reading its public fields. A case starts from a fresh surface, calls create, fills memory
 * through the pixels pointer and compares the bytes after the operation under test. That pointer
 * aliases the buffer owned by the bitmap, so it is valid only until destroy or another create.
 * Drawing goes through the device context instead, and reaches the same bytes only while the
 * bitmap is selected.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/ImageSurface.h"

namespace {

std::vector<std::uint8_t> pixelAt(const ImageSurface& s, int x, int y) {
    // Rows are pitch bytes apart and pixels 4 bytes apart: in a 3 x 2 surface (2, 1) is at 1 * 12
    // + 4 * 2 = 20. Nothing checks the range, so x and y must lie inside a created surface.
    const std::uint8_t* p = s.pixels + y * s.pitch + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Writes the row index into every byte of each row, so a row's origin shows.
void markRows(ImageSurface& s) {
    // Row 0 is filled with 1, row 1 with 2 and so on, so no marked row looks like zeroed memory.
    for (int y = 0; y < s.height; ++y) std::memset(s.pixels + y * s.pitch, y + 1, s.pitch);
}

TEST(ImageSurface, ThreeByTwoIsTopDownBgraWithTightRows) {
    ImageSurface s;
    ASSERT_TRUE(s.create(3, 2));
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.pitch, 12);
    ASSERT_NE(s.dc, nullptr);
    ASSERT_NE(s.bitmap, nullptr);
    ASSERT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.pixels, s.bitmap->bits.get());
    EXPECT_EQ(s.bitmap->pitch, 12);
    EXPECT_EQ(s.bitmapInfo.header.size, 40u);
    EXPECT_EQ(s.bitmapInfo.header.width, 3);
    // A negative height in the bitmap header means top-down: row 0 comes first in memory, which
    // pixelAt relies on.
    EXPECT_EQ(s.bitmapInfo.header.height, -2);
    EXPECT_EQ(s.bitmapInfo.header.planes, 1);
    EXPECT_EQ(s.bitmapInfo.header.bitCount, 32);
    EXPECT_EQ(s.bitmapInfo.header.compression, 0u);
    // All 24 bytes are addressable; the last pixel (2, 1) starts at byte 20.
    std::memset(s.pixels, 0, 24);
    s.pixels[20] = 9;
    EXPECT_EQ(pixelAt(s, 2, 1)[0], 9);
    EXPECT_EQ(pixelAt(s, 0, 0)[0], 0);
}

TEST(ImageSurface, CopyFromRowsConvertsEachSupportedDepth) {
    struct Case {
        int bytesPerPixel;
        std::vector<std::uint8_t> source;  // 2 x 2 pixels, packed rows
        // The digits are x then y: pixel10 is the right pixel of the top row.
        std::vector<std::uint8_t> pixel00, pixel10, pixel01, pixel11;
    };
    const std::uint8_t S = 0xAB;  // what an untouched byte keeps
    // Three-byte pixels gain alpha 255, one-byte pixels are repeated into blue, green and red with
    // alpha 255, and four-byte pixels keep their own alpha. A depth of 2 is not converted and must
    // leave the surface as it was.
    const Case cases[] = {
        {3, {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33},
         {10, 20, 30, 255}, {11, 21, 31, 255}, {12, 22, 32, 255}, {13, 23, 33, 255}},
        {1, {77, 78, 79, 80}, {77, 77, 77, 255}, {78, 78, 78, 255}, {79, 79, 79, 255}, {80, 80, 80, 255}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8}, {S, S, S, S}, {S, S, S, S}, {S, S, S, S}, {S, S, S, S}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytesPerPixel);
        ImageSurface s;
        ASSERT_TRUE(s.create(2, 2));
        std::memset(s.pixels, S, 16);
        s.copyFromRows(2, c.bytesPerPixel, c.source.data(), 2);
        EXPECT_EQ(pixelAt(s, 0, 0), c.pixel00);
        EXPECT_EQ(pixelAt(s, 1, 0), c.pixel10);
        EXPECT_EQ(pixelAt(s, 0, 1), c.pixel01);
        EXPECT_EQ(pixelAt(s, 1, 1), c.pixel11);
    }
}

TEST(ImageSurface, CopyFromRowsWithNullSourceOrEmptySurfaceDoesNothing) {
    ImageSurface s;
    ASSERT_TRUE(s.create(1, 1));
    std::memset(s.pixels, 5, 4);
    s.copyFromRows(1, 4, nullptr, 1);
    EXPECT_EQ(pixelAt(s, 0, 0), (std::vector<std::uint8_t>{5, 5, 5, 5}));
    ImageSurface empty;
    const std::uint8_t row[4] = {1, 2, 3, 4};
    empty.copyFromRows(1, 4, row, 1);  // must not write anywhere
    EXPECT_EQ(empty.pixels, nullptr);
}

TEST(ImageSurface, GreyUsesTheSinglePrecisionWeights) {
    struct Case {
        std::uint8_t blue, green, red, grey;
    };
    // Equal channels need not give their own value back: 128 becomes 127 and 252 becomes 251, yet
    // 250 stays 250. A change to the precision or rounding of the sum can therefore show here as a
    // difference of one.
    const Case cases[] = {
        {255, 255, 255, 254}, {0, 0, 0, 0},     {128, 128, 128, 127}, {0, 0, 255, 76},
        {0, 255, 0, 150},     {255, 0, 0, 28},  {250, 250, 250, 250}, {252, 252, 252, 251},
    };
    constexpr int N = sizeof cases / sizeof cases[0];
    // Two rows, the second a mirror of the first, so row order shows too.
    ImageSurface s;
    ASSERT_TRUE(s.create(N, 2));
    for (int i = 0; i < N; ++i) {
        for (int y = 0; y < 2; ++y) {
            // Case 3 of the 8 goes to x = 3 in the top row and x = 4 in the bottom one.
            std::uint8_t* p = s.pixels + y * s.pitch + 4 * (y == 0 ? i : N - 1 - i);
            p[0] = cases[i].blue;
            p[1] = cases[i].green;
            p[2] = cases[i].red;
            p[3] = static_cast<std::uint8_t>(i * 31);  // alpha plays no part
        }
    }
    // The output has one byte per pixel and no row padding, so the second row starts at N. No case
    // expects 0xEE, so a byte left unwritten fails the comparison.
    std::vector<std::uint8_t> grey(2 * N, 0xEE);
    s.toGreyscale(grey.data());
    for (int i = 0; i < N; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grey[i], cases[i].grey);
        EXPECT_EQ(grey[N + (N - 1 - i)], cases[i].grey);
    }
    s.toGreyscale(nullptr);  // harmless
}

TEST(ImageSurface, FlipReversesRowsAndTwiceRestores) {
    // One row has nothing to swap, two form a pair, and three leave a middle row in place.
    for (int rows : {1, 2, 3}) {
        SCOPED_TRACE(rows);
        ImageSurface s;
        ASSERT_TRUE(s.create(3, rows));
        markRows(s);
        s.flipVertical();
        // With three rows the marks now read 3, 2, 1. Looking at the last byte of the last pixel
        // here, and the first byte of the row below, shows that both ends of a row move.
        for (int y = 0; y < rows; ++y) EXPECT_EQ(pixelAt(s, 2, y)[3], rows - y);
        s.flipVertical();
        for (int y = 0; y < rows; ++y) EXPECT_EQ(pixelAt(s, 0, y)[0], y + 1);
    }
}

TEST(ImageSurface, DestroyEmptiesAndMayRepeat) {
    ImageSurface never;
    never.destroy();
    never.destroy();
    EXPECT_EQ(never.pixels, nullptr);

    ImageSurface s;
    ASSERT_TRUE(s.create(4, 4));
    // Selecting first makes destroy deal with a bitmap that is still in the context, and
    // previousObject must end up null too.
    s.selectIntoContext();
    s.destroy();
    s.destroy();
    EXPECT_EQ(s.dc, nullptr);
    EXPECT_EQ(s.bitmap, nullptr);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.previousObject, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.pitch, 0);
}

TEST(ImageSurface, CreateOverACreatedSurfaceReplacesIt) {
    ImageSurface s;
    ASSERT_TRUE(s.create(2, 2));
    s.selectIntoContext();
    ASSERT_TRUE(s.create(5, 3));
    EXPECT_EQ(s.width, 5);
    EXPECT_EQ(s.height, 3);
    EXPECT_EQ(s.pitch, 20);
    ASSERT_NE(s.bitmap, nullptr);
    EXPECT_EQ(s.bitmap->width, 5);
    EXPECT_EQ(s.pixels, s.bitmap->bits.get());
    EXPECT_EQ(s.previousObject, nullptr);
    EXPECT_EQ(s.dc->selected(), nullptr) << "the new bitmap is not selected until asked";
    std::memset(s.pixels, 1, 60);  // the whole new size is ours (the sanitizer build checks)
}

TEST(ImageSurface, CreateRefusesSizesNoBitmapCanHave) {
    // The last two sizes are positive but overflow 32-bit arithmetic: 65536 * 65536 pixels is
    // 2^32, and a row of 2^30 pixels takes 2^32 bytes, both of which wrap to 0.
    for (auto size : {std::pair<int, int>{0, 4}, {4, 0}, {-1, 4}, {4, -3}, {65536, 65536}, {1 << 30, 2}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        ImageSurface s;
        // Starting from a valid surface shows that a refused create leaves it empty and does not
        // keep the old picture.
        ASSERT_TRUE(s.create(2, 2));
        EXPECT_FALSE(s.create(size.first, size.second));
        EXPECT_EQ(s.pixels, nullptr);
        EXPECT_EQ(s.bitmap, nullptr);
        EXPECT_EQ(s.dc, nullptr);
    }
}

TEST(ImageSurface, DrawingWhileSelectedWritesTheSurfacePixels) {
    ImageSurface s;
    ASSERT_TRUE(s.create(4, 3));
    std::memset(s.pixels, 0, 48);
    s.selectIntoContext();
    ASSERT_EQ(s.dc->selected(), s.bitmap);
    // Clipped to the bitmap: only (2..3, 1..2) is inside.
    s.dc->fillRect(2, 1, 100, 100, 10, 20, 30, 40);
    EXPECT_EQ(pixelAt(s, 3, 2), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(pixelAt(s, 2, 1), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(pixelAt(s, 1, 1), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(s, 3, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    // Coverage 255 gives the text colour, 0 keeps the pixel, 128 is half way;
    // the map hangs off the left and top edges.
    s.dc->fillRect(0, 0, 4, 3, 0, 0, 0, 7);
    // The colour is given as red, green, blue but stored as blue, green, red, so full coverage
    // reads back as 50, 100, 200. Alpha keeps the 7 from the fill.
    s.dc->setTextColor(200, 100, 50);
    const std::uint8_t coverage[2 * 4] = {255, 255, 255, 255,
                                          255, 0, 128, 255};
    // At (-1, -1) the map's first row and column fall outside, so its second row lands on surface
    // row 0 as 0, 128, 255 from x = 0. Over black, 128 turns 200 into 200 * 128 / 255, about 100.
    s.dc->drawCoverage(-1, -1, coverage, 4, 2, 4);
    EXPECT_EQ(pixelAt(s, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 7}));
    EXPECT_EQ(pixelAt(s, 1, 0), (std::vector<std::uint8_t>{25, 50, 100, 7}));
    EXPECT_EQ(pixelAt(s, 2, 0), (std::vector<std::uint8_t>{50, 100, 200, 7}));
    EXPECT_EQ(pixelAt(s, 0, 1), (std::vector<std::uint8_t>{0, 0, 0, 7}));

    s.deselectFromContext();
    EXPECT_EQ(s.dc->selected(), nullptr);
    EXPECT_EQ(s.previousObject, nullptr);
    s.dc->fillRect(0, 0, 4, 3, 1, 1, 1, 1);  // nothing selected: nothing drawn
    // The pixel still holds the earlier fill, not the 1s.
    EXPECT_EQ(pixelAt(s, 3, 2), (std::vector<std::uint8_t>{0, 0, 0, 7}));
}

}  // namespace
