// The font atlas from the real system font in a real GL context, and text
// drawn with it read back from the frame buffer.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "gl/gl_font.h"
#include "platform/scripted/scripted_platform.h"
#include "support/glx_test_context.h"

namespace {

// Checks BitmapFont from outside, through its public fields and what OpenGL holds or draws
// afterwards. The fixture's tests share one path: a scripted platform supplies the DPI and OS
// version, an offscreen context of VIEW by VIEW pixels becomes current, and create() then builds
// the atlas that the test reads back, rebuilds or draws with. The last test needs no context,
// because create() has to fail there, and it runs its font in a child process.
constexpr int VIEW = 256;

class FontAtlas : public ::testing::Test {
protected:
    // The platform is installed before the context is made and before a test calls create(). A
    // failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        scripted.setLogPixelsY(96);
        scripted.setOsVersion(6, 1);
        platform::install(&scripted);
        // These are static, so values left by an earlier test in the same process would otherwise
        // carry over into this one.
        BitmapFont::logPixelsY = 0;
        BitmapFont::fontQuality = 0;
        ASSERT_TRUE(createOffscreenTestContext(VIEW, VIEW)) << "no GL context on $DISPLAY";
        g_app.clientWidth = VIEW;
        g_app.clientHeight = VIEW;
    }
    void TearDown() override
    {
        // The font goes first, since its texture can only be deleted while the context exists. The
        // platform pointer is cleared last, before the fixture destroys the scripted object behind
        // it.
        font.destroy();
        destroyOffscreenTestContext();
        platform::install(nullptr);
    }

    // The atlas as OpenGL holds it: one alpha byte per texel, top row first.
    std::vector<std::uint8_t> readAtlas(GLint& width, GLint& height) const
    {
        glBindTexture(GL_TEXTURE_2D, font.texture);
        // The size is asked of OpenGL, not worked out from the font's metrics, so a test can
        // compare the two.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height);
        // The default alignment of 4 may pad rows; with 1 they are tightly packed, as the index y
        // * width + x requires.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    platform::ScriptedPlatform scripted;
    BitmapFont font;
};

TEST_F(FontAtlas, ArialBoldTenPointHasEveryVisibleGlyphAndAnEmptySpace)
{
    ASSERT_TRUE(font.create("Arial", 10));
    RecordProperty("fontFile", font.font ? font.font->fileName() : "");
    // 10 points at 96 DPI are 10 * 96 / 72 = 13.3 pixels, cut to 13; a negative lfHeight asks for
    // em height, not cell height.
    EXPECT_EQ(font.logFont.lfHeight, -13);
    EXPECT_NE(font.texture, 0u);
    EXPECT_EQ(font.vertices.size(), MAX_VERTICES);
    EXPECT_EQ(font.vertexWritePos, font.vertices.data());
    EXPECT_GT(font.charHeight, 13) << "line height covers ascent and descent of a 13-pixel em";
    EXPECT_EQ(font.cellHeight, font.charHeight);
    EXPECT_NEAR(font.glyphs['A' - CHAR_FIRST].width, 9, 1);

    GLint width = 0;
    GLint height = 0;
    const std::vector<std::uint8_t> atlas = readAtlas(width, height);
    EXPECT_EQ(width, BitmapFont::nextPowerOfTwo(ATLAS_COLUMNS * font.cellWidth));
    EXPECT_EQ(height, BitmapFont::nextPowerOfTwo(ATLAS_ROWS * font.charHeight));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Both start at the opposite extreme, so the first texel read replaces them.
    std::uint8_t darkest = 255;
    std::uint8_t brightest = 0;
    for (std::int32_t k = 0; k < NUM_GLYPHS; ++k) {
        // Cells run left to right, then down: glyph ATLAS_COLUMNS + 2 starts at x = 2 * cellWidth,
        // y = charHeight.
        const std::int32_t x0 = (k % ATLAS_COLUMNS) * font.cellWidth;
        const std::int32_t y0 = (k / ATLAS_COLUMNS) * font.charHeight;
        int covered = 0;
        for (std::int32_t y = y0; y < y0 + font.charHeight; ++y)
            for (std::int32_t x = x0; x < x0 + font.cellWidth; ++x) {
                const std::uint8_t a = atlas[static_cast<std::size_t>(y) * width + x];
                covered += a != 0;
                if (a > brightest) brightest = a;
                if (a < darkest) darkest = a;
            }
        if (k == 0)
            EXPECT_EQ(covered, 0) << "the space cell is empty";
        else
            EXPECT_GT(covered, 0) << "glyph '" << char(CHAR_FIRST + k) << "' has coverage in its cell";
    }
    EXPECT_EQ(darkest, 0);
    EXPECT_EQ(brightest, 254) << "fully covered white reduces to 254";
}

TEST_F(FontAtlas, DestroyThenCreateAgain)
{
    ASSERT_TRUE(font.create("Arial", 10));
    const std::int32_t lineHeight = font.charHeight;
    const std::int32_t aWidth = font.glyphs['A' - CHAR_FIRST].width;
    // Kept only for comparing addresses after the font is rebuilt; it is never dereferenced.
    const TextVertex* storage = font.vertices.data();

    font.destroy();
    EXPECT_EQ(font.texture, 0u);
    EXPECT_EQ(font.font, nullptr);
    EXPECT_TRUE(font.vertices.empty());
    EXPECT_EQ(font.vertexWritePos, nullptr);
    EXPECT_EQ(font.charHeight, lineHeight) << "metrics keep their values";
    font.destroy();  // harmless a second time

    ASSERT_TRUE(font.create("Arial", 10));
    EXPECT_NE(font.texture, 0u);
    EXPECT_TRUE(glIsTexture(font.texture));
    EXPECT_EQ(font.charHeight, lineHeight);
    EXPECT_EQ(font.glyphs['A' - CHAR_FIRST].width, aWidth);
    // Holds only if destroy() empties the vector without giving up its capacity.
    EXPECT_EQ(font.vertices.data(), storage) << "the vertex storage is reused";

    BitmapFont never;
    never.destroy();  // never created: nothing to release
    EXPECT_EQ(never.texture, 0u);
}

TEST_F(FontAtlas, CreatingTwiceReplacesTheAtlas)
{
    ASSERT_TRUE(font.create("Arial", 10));
    const GLuint first = font.texture;
    ASSERT_TRUE(font.create("Arial", 10));
    EXPECT_NE(font.texture, 0u);
    // OpenGL may hand a freed name out again. If both atlases are named 1, glIsTexture(1) is true
    // although the first is gone, so only an old name living beside a different new one fails.
    EXPECT_FALSE(glIsTexture(first) && first != font.texture) << "the first atlas is released";
}

TEST_F(FontAtlas, TextIsDrawnInItsColourAtThePenAndStateIsRestored)
{
    ASSERT_TRUE(font.create("Arial", 10));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    // Quarters are exact in binary floating point, which allows the exact comparison after
    // drawing.
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    GLint projectionDepth = 0;
    GLint modelviewDepth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
    glMatrixMode(GL_MODELVIEW);
    // A marker in the caller's matrix: it must survive the drawing, yet not move the text, which
    // is expected at pen (1, 1).
    glTranslatef(5.0f, 0.0f, 0.0f);

    font.begin();
    font.setColor(1.0f, 1.0f, 0.0f, 1.0f);
    font.drawText("A");
    font.end();

    // Exclusive bounds: a glyph 9 wide covers x = 1 to 9, and quadRight is 10.
    const int quadRight = 1 + font.glyphs['A' - CHAR_FIRST].width;
    const int quadBottom = 1 + font.charHeight;
    std::vector<std::uint8_t> rgba(4 * VIEW * VIEW);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, VIEW, VIEW, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int inside = 0;
    int outside = 0;
    int notYellow = 0;
    for (int y = 0; y < VIEW; ++y)
        for (int x = 0; x < VIEW; ++x) {
            // Read-back rows run bottom-up; y here counts from the top.
            const std::uint8_t* p = &rgba[4 * ((VIEW - 1 - y) * VIEW + x)];
            // Black is background; alpha is ignored.
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            const bool inQuad = x >= 1 && x < quadRight && y >= 1 && y < quadBottom;
            (inQuad ? inside : outside) += 1;
            // Partly covered pixels blend towards black, so (128, 128, 0) still counts as yellow:
            // red equals green and blue is zero.
            notYellow += !(p[0] == p[1] && p[2] == 0);
        }
    EXPECT_GT(inside, 10) << "the glyph is drawn inside its quad at pen (1, 1)";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(notYellow, 0) << "yellow text over black";

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "lighting's enable flag comes back";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat current[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0], 0.25f);
    EXPECT_EQ(current[2], 0.75f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelviewDepth);
    GLfloat modelview[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Matrices are column-major, so element 12 is the x translation.
    EXPECT_EQ(modelview[12], 5.0f) << "the caller's modelview matrix is given back";
    // Starts at -1 so that a query that writes nothing can't pass for "no texture bound".
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// fontconfig reads its configuration once per process, so the empty
// configuration is tried in a child process of its own, which points
// FONTCONFIG_FILE at it before anything has loaded fontconfig.
TEST(FontWithoutFonts, CreateFailsWhenTheConfigurationOffersNoFont)
{
    // This style runs the test binary afresh for the child instead of only forking, so no
    // fontconfig state is inherited. The child repeats the lines above the EXPECT_EXIT and so has
    // its own platform installed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::ScriptedPlatform scripted;
    scripted.setLogPixelsY(96);
    platform::install(&scripted);
    // The child exits with 0 when create() refuses, 1 when it succeeds and 2 when no temporary
    // directory can be made. Its stderr must also show that neither a font nor a texture was left
    // behind.
    EXPECT_EXIT(
        {
            std::string base = testing::TempDir() + "tarnwick-nofonts-XXXXXX";
            if (!mkdtemp(base.data())) std::exit(2);
            const std::filesystem::path dir(base);
            std::filesystem::create_directory(dir / "fonts");
            std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n"
                                                 "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                                 "<fontconfig>\n"
                                                 "  <dir>" << (dir / "fonts").string() << "</dir>\n"
                                                 "  <cachedir>" << (dir / "cache").string() << "</cachedir>\n"
                                                 "</fontconfig>\n";
            setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
            BitmapFont font;
            const bool created = font.create("Arial", 10);
            std::fprintf(stderr, "created=%d font=%d texture=%u\n", created, font.font != nullptr, font.texture);
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
            std::exit(created ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "created=0 font=0 texture=0");
    // Only the parent gets here, and it must drop the pointer before the local platform goes out
    // of scope.
    platform::install(nullptr);
}

}  // namespace
