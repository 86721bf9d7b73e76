// Atlas arithmetic and the font description, without a display: the sizes,
// cell widths and texture coordinates come from the metrics alone.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl/gl_font.h"
#include "platform/scripted/scripted_platform.h"

namespace {

TEST(FontAtlasArithmetic, AtlasSidesAreTheNextPowerOfTwo)
{
    // A value that is already a power of two stays as it is, 0 stays 0, and 1 << 30 is the largest
    // power of two a signed 32-bit integer holds.
    const struct {
        std::int32_t value, power;
    } cases[] = {{160, 256}, {128, 128}, {170, 256}, {10, 16}, {1, 1}, {0, 0}, {1 << 30, 1 << 30}};
    for (const auto& c : cases) EXPECT_EQ(BitmapFont::nextPowerOfTwo(c.value), c.power) << c.value;
}

// 95 widths summing to 664 with a widest of 13, the space 4 and A 9.
void widthsSumming664(std::int32_t (&widths)[NUM_GLYPHS])
{
    // This gives 88 x 7 + 7 x 6 = 658. The space takes off 3, W adds 6 and A adds 2, making 663,
    // so the correction at the end widens glyph 1 from 7 to 8.
    for (std::int32_t k = 0; k < NUM_GLYPHS; ++k) widths[k] = k < 88 ? 7 : 6;
    widths[0] = 4;
    widths['W' - CHAR_FIRST] = 13;
    widths['A' - CHAR_FIRST] = 9;
    std::int32_t sum = 0;
    for (std::int32_t w : widths) sum += w;
    // Keep the sum at 664 whatever the adjustments above did.
    widths[1] += 664 - sum;
}

TEST(FontAtlasArithmetic, CellWidthIsHalfTheAverageWidthPlusTheWidest)
{
    std::int32_t widths[NUM_GLYPHS];
    widthsSumming664(widths);
    BitmapFont font;
    font.applyMetrics(16, widths);
    EXPECT_EQ(font.charMaxWidth, 13);
    EXPECT_EQ(font.charAvgWidth, 6) << "664 / 95 = 6.99, truncated";
    // Half the truncated average plus the widest: 6 / 2 + 13 = 16.
    EXPECT_EQ(font.cellWidth, 16);
    EXPECT_EQ(font.charHeight, 16);
    EXPECT_EQ(font.cellHeight, 16);
    // Ten columns of 16 pixels need 160, which rounds up to a 256 pixel side.
    EXPECT_EQ(BitmapFont::nextPowerOfTwo(ATLAS_COLUMNS * font.cellWidth), 256);
    EXPECT_EQ(font.glyphs['A' - CHAR_FIRST].width, 9);
}

TEST(FontAtlasArithmetic, TextureCoordinatesFollowCellAndAdvance)
{
    std::int32_t widths[NUM_GLYPHS];
    widthsSumming664(widths);
    BitmapFont font;
    font.applyMetrics(16, widths);
    font.computeTexCoords(256, 256);

    const float* space = font.glyphs[0].texCoords;
    EXPECT_EQ(space[0], 0.0f);
    EXPECT_EQ(space[1], 0.0f);
    // One line is 16 pixels of a 256 pixel side. Dividing by a power of two is exact in a float,
    // so these coordinates can be compared for equality.
    EXPECT_EQ(space[3], 0.0625f) << "bottom edge one line down";
    EXPECT_EQ(space[4], 4.0f / 256) << "right edge at the advance, not the cell";

    // 'A' is glyph 33: row 3, column 3.
    const float expected[8] = {0.1875f, 0.1875f, 0.1875f, 0.25f, 0.22265625f, 0.1875f, 0.22265625f, 0.25f};
    // The cell starts at 3 x 16 = 48 pixels both ways, giving 48 / 256 = 0.1875. The right edge is
    // (48 + 9) / 256 = 0.22265625 and the bottom is 64 / 256 = 0.25. Pairs run top-left,
    // bottom-left, top-right, bottom-right.
    const float* a = font.glyphs['A' - CHAR_FIRST].texCoords;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i], expected[i]) << "texCoords[" << i << "]";

    // '~' is glyph 94: row 9, column 4.
    const float* tilde = font.glyphs[94].texCoords;
    EXPECT_EQ(tilde[0], 64.0f / 256);
    EXPECT_EQ(tilde[1], 144.0f / 256);
}

// The resolution and quality are static members shared by the whole process. The fixture saves
// them before each test and puts them back afterwards, so that a test which overwrites them cannot
// affect another.
class FontDescription : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPixels = BitmapFont::logPixelsY;
        savedQuality = BitmapFont::fontQuality;
    }
    void TearDown() override
    {
        BitmapFont::logPixelsY = savedPixels;
        BitmapFont::fontQuality = savedQuality;
    }
    std::int32_t savedPixels = 0;
    std::uint8_t savedQuality = 0;
    BitmapFont font;
};

TEST_F(FontDescription, PixelHeightFromPointsAndResolution)
{
    // The height is points x dpi / 72, rounded and negated: 10 x 120 / 72 = 16.67 gives -17. In a
    // Windows font description a negative height asks for the character height and not the cell
    // height. An unknown resolution of 0 gives height 0.
    const struct {
        std::int32_t dpi, lfHeight;
    } cases[] = {{96, -13}, {120, -17}, {144, -20}, {72, -10}, {0, 0}};
    for (const auto& c : cases) {
        BitmapFont::logPixelsY = c.dpi;
        font.fillLogFont("Arial", 10);
        EXPECT_EQ(font.logFont.lfHeight, c.lfHeight) << c.dpi << " pixels per inch";
    }
}

TEST_F(FontDescription, AskedForBoldAtTheChosenQuality)
{
    BitmapFont::logPixelsY = 96;
    BitmapFont::fontQuality = CLEARTYPE_QUALITY;
    font.fillLogFont("Arial", 10);
    const LogFont& lf = font.logFont;
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, OUT_STROKE_PRECIS);
    EXPECT_EQ(lf.lfClipPrecision, CLIP_STROKE_PRECIS);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
}

TEST_F(FontDescription, FaceNameMustFitWithItsTerminator)
{
    // 31 characters and the terminator exactly fill the LF_FACESIZE of 32.
    const std::string fits(31, 'F');
    font.fillLogFont(fits.c_str(), 10);
    // strnlen bounds the read, so a missing terminator would fail the comparison and not run off
    // the array.
    EXPECT_EQ(std::string(font.logFont.lfFaceName, strnlen(font.logFont.lfFaceName, LF_FACESIZE)), fits);

    const std::string tooLong(32, 'F');
    font.fillLogFont(tooLong.c_str(), 10);
    // The same font still held the 31-character name, so an empty one shows that the old name was
    // cleared and not merely left alone or cut short.
    EXPECT_EQ(font.logFont.lfFaceName[0], '\0') << "a name of 32 lets the configuration choose";
}

TEST(FontQuality, SubPixelFromVersionSixAndOnFivePointOne)
{
    // The rule does not simply rise with the version: 5.1 gets 5, the newer 5.2 drops back to 4,
    // and everything listed from 6.0 on gets 5 again.
    const struct {
        std::uint32_t major, minor;
        std::uint8_t quality;
    } cases[] = {{5, 1, 5}, {5, 2, 4}, {6, 0, 5}, {10, 0, 5}, {5, 0, 4}, {4, 10, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(BitmapFont::qualityForVersion(c.major, c.minor), c.quality) << c.major << "." << c.minor;
}

TEST_F(FontDescription, ResolutionAndQualityAreReadOnceFromThePlatform)
{
    platform::ScriptedPlatform scripted;
    scripted.setLogPixelsY(120);
    scripted.setOsVersion(5, 2);
    platform::install(&scripted);
    // Zero marks a setting as not yet read, so clearing both makes the next call ask the platform.
    BitmapFont::logPixelsY = 0;
    BitmapFont::fontQuality = 0;

    BitmapFont::readDisplaySettings();
    EXPECT_EQ(BitmapFont::logPixelsY, 120);
    EXPECT_EQ(BitmapFont::fontQuality, ANTIALIASED_QUALITY);

    // The platform's answers are changed so that a second reading would be noticed both in the
    // values and in the call counts.
    scripted.setLogPixelsY(144);
    scripted.setOsVersion(6, 1);
    BitmapFont::readDisplaySettings();
    EXPECT_EQ(BitmapFont::logPixelsY, 120) << "cached for the process";
    EXPECT_EQ(BitmapFont::fontQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(scripted.count("logPixelsY"), 1u);
    EXPECT_EQ(scripted.count("getVersion"), 1u);
    // The scripted platform is a local object, so it must be uninstalled before it goes out of
    // scope.
    platform::install(nullptr);
}

TEST_F(FontDescription, UnknownResolutionIsAskedAgainAndFailedVersionMeansGrey)
{
    platform::ScriptedPlatform scripted;
    scripted.setLogPixelsY(0);
    scripted.failCall("getVersion");
    platform::install(&scripted);
    BitmapFont::logPixelsY = 0;
    BitmapFont::fontQuality = 0;

    BitmapFont::readDisplaySettings();
    // A resolution of 0 is the same as the unread mark, so it does not stick: the next call asks
    // again and picks up 96.
    EXPECT_EQ(BitmapFont::logPixelsY, 0);
    EXPECT_EQ(BitmapFont::fontQuality, ANTIALIASED_QUALITY);
    scripted.setLogPixelsY(96);
    BitmapFont::readDisplaySettings();
    EXPECT_EQ(BitmapFont::logPixelsY, 96);
    platform::install(nullptr);
}

TEST(MulDiv, RoundsToNearestLikeWindows)
{
    // Halves round away from zero: 3 / 2 gives 2 and -3 / 2 gives -2. The product is formed in
    // more than 32 bits, as 1854 x 13 / 2048 = 11.77 rounding to 12 shows only in part; a zero
    // divisor, or a result too big for 32 bits such as 2^33, returns -1.
    const struct {
        std::int32_t a, b, c, result;
    } cases[] = {{10, 96, 72, 13},  {10, 120, 72, 17}, {-10, 96, 72, -13},        {3, 1, 2, 2},
                 {-3, 1, 2, -2},    {5, 5, 0, -1},     {1 << 30, 8, 1, -1},       {1854, 13, 2048, 12},
                 {434, 13, 2048, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.result) << c.a << " x " << c.b << " / " << c.c;
}

}  // namespace
