/*
 * Runs loadTexture in a live GL context and reads the outcome back from the driver: texture name,
 * binding, level sizes, filter parameters and pixels. A JPEG made in memory is written to a
 * temporary directory and loaded, and since a load leaves its texture bound, the query helpers
 * need no name. The banded picture is shared by the suite, while the context is created and
 * destroyed around each test. One test rebuilds the mipmaps with GLU itself and compares the bytes
 * of each level.
 */
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppState.h"
#include <GL/glu.h>

#include "image/ImageSurface.h"
#include "image/TextureLoader.h"
#include "support/glx_test_context.h"
#include "tests/jpeg_fixtures.h"

namespace {

// A 256 x 256 picture whose top 64 rows are red, bottom 64 rows blue and
// the rest green.
std::string writeJpeg(const std::string& path, const fixtures::Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

std::string writeBandedJpeg(const std::string& path) {
    fixtures::JpegRecipe recipe;
    recipe.width = recipe.height = 256;
    // Each band raises one channel: y = 10 gives (230, 20, 20), y = 100 gives (20, 200, 20) and y
    // = 200 gives (20, 20, 230). The tests compare against 60 and 200, which leaves room for JPEG
    // loss.
    return writeJpeg(path, fixtures::encodeJpeg(recipe, [](int, int y, std::uint8_t* p) {
                         p[0] = y < 64 ? 230 : 20;
                         p[1] = y >= 64 && y < 192 ? 200 : 20;
                         p[2] = y >= 192 ? 230 : 20;
                     }));
}

// GL reports the binding as a signed integer, so callers cast the unsigned texture name before
// comparing.
GLint boundTexture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// Asks about whichever texture is bound now. A level without an image reports 0, which the mipmap
// comparison uses to find the end of a chain.
GLint levelSize(int level, GLenum which) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

class TextureLoading : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/tarnwick-texture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        picture_ = writeBandedJpeg(dir_ + "/banded.jpg");
    }
    static void TearDownTestSuite() {
        // rmdir removes only an empty directory, so the picture goes first. Tests that write
        // further files delete them themselves for the same reason.
        std::remove(picture_.c_str());
        rmdir(dir_.c_str());
    }
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(createOffscreenTestContext()) << "needs a display with GLX";
        // The anisotropy test changes this global, so it is reset before each test to keep the
        // order of tests from mattering.
        g_app.maxAnisotropy = 1;
    }
    void TearDown() override { destroyOffscreenTestContext(); }

    static std::string dir_;
    static std::string picture_;
};
std::string TextureLoading::dir_;
std::string TextureLoading::picture_;

// 256 is 2 to the 8th, so a full chain has nine levels, 0 to 8, and the last is 1 x 1.
TEST_F(TextureLoading, UploadsBottomRowFirstWithAFullMipmapChain) {
    const std::uint32_t texture = loadTexture(picture_.c_str());
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(texture));
    EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(levelSize(8, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(levelSize(8, GL_TEXTURE_HEIGHT), 1);
    for (int level = 1; level <= 8; ++level) EXPECT_EQ(levelSize(level, GL_TEXTURE_WIDTH), 256 >> level);

    GLint value = 0;
    const struct {
        GLenum name;
        GLint expected;
    } parameters[] = {{GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                      {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
                      {GL_TEXTURE_WRAP_S, GL_REPEAT},
                      {GL_TEXTURE_WRAP_T, GL_REPEAT}};
    for (const auto& p : parameters) {
        glGetTexParameteriv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.expected) << std::hex << p.name;
    }

    // Level 0 read back: its first row (t = 0) is the picture's bottom (blue),
    // its last row (t = 1) the picture's top (red).
    std::vector<std::uint8_t> rgba(256 * 256 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The index is (row * 256 + column) * 4. Column 100 of row 0 starts at byte 400, and column
    // 100 of row 255 at byte 261520.
    const std::uint8_t* bottom = &rgba[(0 * 256 + 100) * 4];
    const std::uint8_t* top = &rgba[(255 * 256 + 100) * 4];
    EXPECT_LT(bottom[0], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    // JPEG stores no alpha, so an opaque 255 has to come from the load.
    EXPECT_EQ(top[3], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

TEST_F(TextureLoading, AnisotropyIsSetOnlyAboveOne) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_filter_anisotropic")) {
        GTEST_SKIP() << "driver without anisotropic filtering";
    }
    // The first value goes into g_app, the second is read back from the texture. 1 is GL's own
    // default, so it is what a texture shows when the parameter was left alone.
    struct Case {
        std::int32_t maxAnisotropy;
        GLint expected;
    };
    // 0 would be an invalid value if it reached the driver, so a GL error
    // would show that it was passed on.
    for (const Case c : {Case{16, 16}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.maxAnisotropy);
        g_app.maxAnisotropy = c.maxAnisotropy;
        GLuint texture = loadTexture(picture_.c_str());
        ASSERT_NE(texture, 0u);
        GLfloat value = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_EQ(static_cast<GLint>(value), c.expected);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glDeleteTextures(1, &texture);
    }
}

TEST_F(TextureLoading, FailedLoadGeneratesNoNameAndKeepsTheBinding) {
    GLuint kept = 0;
    glGenTextures(1, &kept);
    glBindTexture(GL_TEXTURE_2D, kept);
    // Mesa hands out names in increasing order, so a name generated in
    // between would show as a gap.
    GLuint before = 0;
    glGenTextures(1, &before);
    // Two files that do not exist, one under each kind of name, and a path that exists but is a
    // directory.
    for (const std::string& name : {dir_ + "/missing.jpg", dir_ + "/missing.tga", dir_}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadTexture(name.c_str()), 0u);
        EXPECT_EQ(boundTexture(), static_cast<GLint>(kept));
    }
    GLuint after = 0;
    glGenTextures(1, &after);
    // If before is 2, after must be 3; a name generated by one of the failed loads would push it
    // to 4 or more.
    EXPECT_EQ(after, before + 1);
}

// A picture wider than 8192 is decoded at half size, 4100 x 8, which the
// mipmap build rounds down to 4096; had it been kept whole (8200), the
// texture would be 8192 wide.
TEST_F(TextureLoading, PicturesWiderThanAnyTextureAreKeptReduced) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest < 8192) GTEST_SKIP() << "largest texture " << largest;
    fixtures::JpegRecipe recipe;
    recipe.width = 8200;
    recipe.height = 16;
    const std::string path = writeJpeg(dir_ + "/wide.jpg", fixtures::encodeJpeg(recipe, fixtures::flat(200, 60, 20)));
    const std::uint32_t texture = loadTexture(path.c_str());
    // Removed before the assertions, so that a failure does not leave the file behind and block
    // the suite's rmdir.
    std::remove(path.c_str());
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), 4096);
    // Half of 16 rows is 8, already a power of two, so only the width is rounded.
    EXPECT_EQ(levelSize(0, GL_TEXTURE_HEIGHT), 8);
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

// The buffer is sized from the bound texture's own level, 4 bytes to a pixel, so the caller must
// have the wanted texture bound.
std::vector<std::uint8_t> levelPixels(int level) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(levelSize(level, GL_TEXTURE_WIDTH)) *
                                   levelSize(level, GL_TEXTURE_HEIGHT) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bgra.data());
    return bgra;
}

// The mipmap chain is built without a copy of the picture, and every level
// must be GLU's own, byte for byte; sides that are not powers of two are
// rescaled by GLU as before.
TEST_F(TextureLoading, MipmapLevelsAreGlusOwn) {
    // In an uneven picture the short side stays at 1 while the long one goes on halving: 64 x 8
    // passes 8 x 1 and ends at 1 x 1 after seven levels.
    const struct {
        int width, height;
    } sizes[] = {{64, 64}, {64, 8}, {4, 32}, {1, 16}, {48, 20}};
    for (const auto size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        fixtures::JpegRecipe recipe;
        recipe.width = size.width;
        recipe.height = size.height;
        const std::string path = writeJpeg(dir_ + "/levels.jpg", fixtures::encodeJpeg(recipe, fixtures::busy));
        ImageSurface surface;
        ASSERT_TRUE(surface.loadFile(path.c_str()));
        // GL takes the first row as the bottom of the texture, so the reference is flipped before
        // it is handed to GLU.
        surface.flipVertical();
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, surface.width, surface.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                          surface.pixels);
        std::vector<std::vector<std::uint8_t>> expected;
        for (int level = 0; levelSize(level, GL_TEXTURE_WIDTH) > 0; ++level) expected.push_back(levelPixels(level));
        // Deleting the bound texture sets the binding back to 0, so the queries below cannot read
        // the reference by mistake. Its levels were copied out before this.
        glDeleteTextures(1, &reference);

        GLuint texture = loadTexture(path.c_str());
        std::remove(path.c_str());
        ASSERT_NE(texture, 0u);
        int levels = 0;
        for (; levelSize(levels, GL_TEXTURE_WIDTH) > 0; ++levels) {
            // Stops a chain that is longer than the reference before expected is indexed past its
            // end; the count after the loop catches one that is shorter.
            ASSERT_LT(static_cast<std::size_t>(levels), expected.size());
            EXPECT_EQ(levelPixels(levels), expected[levels]) << "level " << levels;
        }
        EXPECT_EQ(static_cast<std::size_t>(levels), expected.size());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glDeleteTextures(1, &texture);
    }
}

// Loading one file twice must give two separate names, and the binding must follow the later load.
TEST_F(TextureLoading, TheSecondOfTwoLoadsStaysBound) {
    const std::uint32_t first = loadTexture(picture_.c_str());
    const std::uint32_t second = loadTexture(picture_.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(second));
}

}  // namespace
