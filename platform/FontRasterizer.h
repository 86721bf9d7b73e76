#pragma once
// The system font rasteriser, one of the desktop's services behind the
// platform seam: on Linux FreeType for the outlines and metrics and
// fontconfig to find the file for a face name (platform/linux/); on Windows
// GDI itself (platform/win32/).
//
// It answers the questions the bitmap font asks of a platform font, in the
// terms GDI uses for them: a font is described by a LogFont (the layout of
// LOGFONTA), measured by TextMetrics (the parts of TEXTMETRIC the system
// reads) and by the advance width of one-character strings, and draws single
// characters white on an image surface with the character cell's top at the
// given y.

#include <cstdint>
#include <memory>

class DrawingContext;


constexpr std::int32_t FW_NORMAL = 400;
constexpr std::int32_t FW_BOLD = 700;
constexpr std::uint8_t ANSI_CHARSET = 0;
constexpr std::uint8_t OUT_STROKE_PRECIS = 3;
constexpr std::uint8_t CLIP_STROKE_PRECIS = 2;
constexpr std::uint8_t ANTIALIASED_QUALITY = 4;
constexpr std::uint8_t CLEARTYPE_QUALITY = 5;
constexpr std::uint8_t DEFAULT_PITCH = 0;
constexpr std::uint8_t FF_DONTCARE = 0;
constexpr int LF_FACESIZE = 32;

// The description a font is created from.
//   lfHeight < 0: the em height is -lfHeight pixels (character height);
//   lfHeight > 0: the cell height (ascent + descent) is lfHeight pixels;
//   lfHeight = 0: the default size of the font configuration.
// An empty lfFaceName lets the font configuration choose the face.
struct LogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

// Pixel metrics of a created font, as GDI gives them for a TrueType face
// (on Linux derived the same way: see platform/linux/freetype_font_rasterizer.cpp).
struct TextMetrics {
    std::int32_t tmHeight = 0;  // tmAscent + tmDescent
    std::int32_t tmAscent = 0;  // cell top to baseline
    std::int32_t tmDescent = 0;
    std::int32_t tmInternalLeading = 0;  // tmHeight - em height
    std::int32_t tmExternalLeading = 0;  // extra line spacing the face asks for
};

// Windows' MulDiv: a × b ÷ c through a 64-bit product, rounded to the
// nearest integer (halves away from zero); -1 when c is 0 or the result does
// not fit in 32 bits.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

class FontRasterizer {
public:
    ~FontRasterizer();
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;

    // Finds and opens the face for the description. Null only when the font
    // configuration offers no usable (scalable, loadable, text) face at all.
    static std::unique_ptr<FontRasterizer> create(const LogFont& logFont);

    const TextMetrics& textMetrics() const { return metrics_; }

    // The width in whole pixels of the one-character string ch: its hinted
    // advance, no kerning.
    std::int32_t charWidth(unsigned char ch) const;

    // Draws ch in the context's text colour with the top of its character
    // cell at y and its origin at x (baseline at y + tmAscent).
    void drawChar(DrawingContext& dc, int x, int y, unsigned char ch) const;

    // The font file (or, where the desktop does not say, the face name)
    // that was chosen, for diagnostics and tests.
    const char* fileName() const { return fileName_; }
    int emPixels() const { return emPixels_; }

    // The backend's own state of the opened face.
    struct Face;

private:
    FontRasterizer();

    std::unique_ptr<Face> face_;
    TextMetrics metrics_;
    int emPixels_ = 0;
    char fileName_[512] = {};
};
