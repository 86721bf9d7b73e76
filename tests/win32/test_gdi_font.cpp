// The GDI font rasteriser against what the FreeType one gives on Linux for
// the same description (reference_data.h), and the atlas built from it in a
// real WGL context.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "gl/gl_font.h"
#include "platform/DrawingContext.h"
#include "platform/FontRasterizer.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/win32/reference_data.h"
#include "tests/win32/wgl_test_context.h"

namespace {

// The description the atlas asks for: "Arial", 10 points at 96 pixels per
// inch, bold, sub-pixel quality.
LogFont atlasDescription() {
    const std::int32_t savedPixels = BitmapFont::logPixelsY;
    const std::uint8_t savedQuality = BitmapFont::fontQuality;
    BitmapFont::logPixelsY = 96;
    BitmapFont::fontQuality = CLEARTYPE_QUALITY;
    BitmapFont font;
    font.fillLogFont("Arial", 10);
    BitmapFont::logPixelsY = savedPixels;
    BitmapFont::fontQuality = savedQuality;
    return font.logFont;
}

// One character drawn white on a black 64 x 64 bitmap with its origin and
// cell top at (20, 20) (or in another colour when given).
struct DrawnChar {
    Bitmap bitmap;
    reference::InkBox ink{0, 0, 0, 0};
    std::uint8_t brightest = 0;
    bool inked() const { return ink.left < ink.right; }
    const std::uint8_t* pixel(int x, int y) const { return bitmap.bits.get() + y * bitmap.pitch + x * 4; }
};

constexpr int ORIGIN = 20;

void draw(const FontRasterizer& font, unsigned char ch, DrawnChar& out, std::uint8_t red = 255,
          std::uint8_t green = 255, std::uint8_t blue = 255) {
    out.bitmap.width = out.bitmap.height = 64;
    out.bitmap.pitch = 64 * 4;
    out.bitmap.bits.reset(new std::uint8_t[64 * 64 * 4]());
    DrawingContext dc;
    dc.selectObject(&out.bitmap);
    dc.setTextColor(red, green, blue);
    font.drawChar(dc, ORIGIN, ORIGIN, ch);
    int left = 64, right = 0, top = 64, bottom = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = out.pixel(x, y);
            const std::uint8_t level = std::max({p[0], p[1], p[2]});
            if (level == 0) continue;
            if (level > out.brightest) out.brightest = level;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    if (left < right) out.ink = {left - ORIGIN, right - ORIGIN, top - ORIGIN, bottom - ORIGIN};
}

// Both rasterisers derive the cell from the face's Windows ascent and
// descent, so the metrics agree exactly; advances are hinted by each on its
// own, so a width may differ by a pixel, but nearly all agree exactly (all
// 95 under Wine 8): a rounding that put every advance a pixel off would stay
// within the pixel and still be caught.
TEST(GdiFont, ArialBoldTenPointMeasuresLikeFreeType) {
    const std::unique_ptr<FontRasterizer> font = FontRasterizer::create(atlasDescription());
    ASSERT_NE(font, nullptr);
    // The face the reference was measured from: Arial's metric twin, which
    // Wine maps Arial to; on Windows, Arial itself has the same metrics.
    const std::string face = font->fileName();
    EXPECT_TRUE(face == "Liberation Sans" || face == "Arial") << face;
    const TextMetrics& m = font->textMetrics();
    const TextMetrics& expected = reference::FREETYPE_METRICS;
    EXPECT_EQ(m.tmHeight, expected.tmHeight);
    EXPECT_EQ(m.tmAscent, expected.tmAscent);
    EXPECT_EQ(m.tmDescent, expected.tmDescent);
    EXPECT_EQ(m.tmInternalLeading, expected.tmInternalLeading);
    EXPECT_EQ(m.tmExternalLeading, expected.tmExternalLeading);
    EXPECT_EQ(font->emPixels(), 13);

    int sameWidth = 0;
    for (int c = CHAR_FIRST; c <= CHAR_LAST; ++c) {
        const std::int32_t width = font->charWidth(static_cast<unsigned char>(c));
        const std::int32_t linux = reference::FREETYPE_WIDTHS[c - CHAR_FIRST];
        EXPECT_NEAR(width, linux, 1) << "'" << char(c) << "'";
        sameWidth += width == linux;
    }
    EXPECT_GE(sameWidth, 90) << "advances equal to FreeType's, of 95";
}

// Each glyph's ink lies where FreeType puts it, within a pixel on every
// side: the character cell's top at y, the origin at x, nothing cut off where
// a glyph overhangs its cell; the space has none. Most boxes agree exactly
// (57 of the 94 inked under Wine 8), so a drawing position a pixel off for
// every glyph, which the pixel's leeway would let through, is caught.
TEST(GdiFont, GlyphsSitWhereFreeTypeDrawsThem) {
    const std::unique_ptr<FontRasterizer> font = FontRasterizer::create(atlasDescription());
    ASSERT_NE(font, nullptr);
    int sameBox = 0;
    for (int c = CHAR_FIRST; c <= CHAR_LAST; ++c) {
        SCOPED_TRACE(testing::Message() << "'" << char(c) << "'");
        DrawnChar drawn;
        draw(*font, static_cast<unsigned char>(c), drawn);
        const reference::InkBox& linux = reference::FREETYPE_INK[c - CHAR_FIRST];
        if (c == ' ') {
            EXPECT_FALSE(drawn.inked());
            continue;
        }
        ASSERT_TRUE(drawn.inked());
        EXPECT_NEAR(drawn.ink.left, linux.left, 1);
        EXPECT_NEAR(drawn.ink.right, linux.right, 1);
        EXPECT_NEAR(drawn.ink.top, linux.top, 1);
        EXPECT_NEAR(drawn.ink.bottom, linux.bottom, 1);
        EXPECT_GE(drawn.brightest, 128) << "antialiased, not faint";
        sameBox += drawn.ink.left == linux.left && drawn.ink.right == linux.right && drawn.ink.top == linux.top &&
                   drawn.ink.bottom == linux.bottom;
    }
    EXPECT_GE(sameBox, 47) << "ink boxes equal to FreeType's, of 94";

    // Drawn in the context's colour: yellow ink has no blue and equal red
    // and green, and a stem of 'l' is fully covered.
    DrawnChar yellow;
    draw(*font, 'l', yellow, 255, 255, 0);
    ASSERT_TRUE(yellow.inked());
    EXPECT_EQ(yellow.brightest, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = yellow.pixel(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            EXPECT_EQ(p[0], 0) << x << ", " << y;
            EXPECT_EQ(p[1], p[2]) << x << ", " << y;
        }
}

// The height rule of the description: negative asks for the em (the cell is
// then the face's Windows ascent plus descent, as FreeType makes it),
// positive for the cell, 0 for the font mapper's default; a name that fills
// all 32 bytes without its terminator is no name, and the mapper chooses.
TEST(GdiFont, HeightAndNameFollowTheDescription) {
    struct Case {
        const char* what;
        std::int32_t lfHeight;
        bool unterminatedName;
        std::int32_t cell;  // 0: any
    };
    const Case cases[] = {
        {"em of 13", -13, false, 15},        {"em of 26", -26, false, 30}, {"cell of 15", 15, false, 15},
        {"cell of 30", 30, false, 30},       {"default size", 0, false, 0},
        {"unterminated name", -13, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFont description = atlasDescription();
        description.lfHeight = c.lfHeight;
        if (c.unterminatedName) std::fill(std::begin(description.lfFaceName), std::end(description.lfFaceName), 'F');
        const std::unique_ptr<FontRasterizer> font = FontRasterizer::create(description);
        ASSERT_NE(font, nullptr);
        const TextMetrics& m = font->textMetrics();
        EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
        // GDI under Wine rounds its internal leading on its own, so the em it
        // implies may be a pixel off the one asked for.
        if (c.lfHeight < 0) {
            EXPECT_NEAR(font->emPixels(), -c.lfHeight, 1);
        }
        if (c.cell) {
            EXPECT_EQ(m.tmHeight, c.cell);
        }
        EXPECT_GT(font->charWidth('A'), 0);
    }
}

// Every rasteriser holds a GDI font, a memory context and a DIB section, and
// gives them back when it goes. A process may hold 65536 GDI objects under
// Wine (10000 by default on Windows), so if any one of the three leaked,
// creation would fail before the last round.
TEST(GdiFont, EveryRasterizerGivesItsGdiObjectsBack) {
    const LogFont description = atlasDescription();
    for (int round = 0; round < 70000; ++round) {
        const std::unique_ptr<FontRasterizer> font = FontRasterizer::create(description);
        ASSERT_NE(font, nullptr) << "round " << round;
    }
}

// The atlas as the program builds it, in a real context: the same sizes as
// on Linux (the metrics agree), every visible glyph in its cell, an empty
// space, and fully covered white reduced to 254.
class GdiAtlas : public ::testing::Test {
protected:
    void SetUp() override {
        scripted.setLogPixelsY(96);
        scripted.setOsVersion(6, 1);
        platform::install(&scripted);
        BitmapFont::logPixelsY = 0;
        BitmapFont::fontQuality = 0;
        context.reset(new WglTestContext);
        ASSERT_TRUE(context->current()) << "no WGL context (Wine needs a display)";
    }
    void TearDown() override {
        font.destroy();
        context.reset();
        platform::install(nullptr);
    }

    platform::ScriptedPlatform scripted;
    std::unique_ptr<WglTestContext> context;
    BitmapFont font;
};

TEST_F(GdiAtlas, HoldsEveryVisibleGlyphAtTheLinuxSize) {
    ASSERT_TRUE(font.create("Arial", 10));
    EXPECT_EQ(font.logFont.lfHeight, -13);
    EXPECT_EQ(font.logFont.lfQuality, CLEARTYPE_QUALITY);
    ASSERT_NE(font.texture, 0u);

    BitmapFont linux;
    linux.applyMetrics(reference::FREETYPE_METRICS.tmHeight + reference::FREETYPE_METRICS.tmExternalLeading,
                       reference::FREETYPE_WIDTHS);
    EXPECT_EQ(font.charHeight, linux.charHeight);
    EXPECT_NEAR(font.cellWidth, linux.cellWidth, 1);

    glBindTexture(GL_TEXTURE_2D, font.texture);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, BitmapFont::nextPowerOfTwo(ATLAS_COLUMNS * linux.cellWidth));
    EXPECT_EQ(height, BitmapFont::nextPowerOfTwo(ATLAS_ROWS * linux.charHeight));
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, atlas.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::uint8_t brightest = 0;
    for (std::int32_t k = 0; k < NUM_GLYPHS; ++k) {
        const std::int32_t x0 = (k % ATLAS_COLUMNS) * font.cellWidth;
        const std::int32_t y0 = (k / ATLAS_COLUMNS) * font.charHeight;
        int covered = 0;
        for (std::int32_t y = y0; y < y0 + font.charHeight; ++y)
            for (std::int32_t x = x0; x < x0 + font.cellWidth; ++x) {
                const std::uint8_t a = atlas[static_cast<std::size_t>(y) * width + x];
                covered += a != 0;
                brightest = std::max(brightest, a);
            }
        if (k == 0)
            EXPECT_EQ(covered, 0) << "the space cell is empty";
        else
            EXPECT_GT(covered, 0) << "glyph '" << char(CHAR_FIRST + k) << "' has coverage in its cell";
    }
    EXPECT_EQ(brightest, 254) << "fully covered white reduces to 254";
}

}  // namespace
