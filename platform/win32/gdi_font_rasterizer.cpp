// The seam's constants (FW_BOLD, LF_FACESIZE, ...) carry the same names and
// values as <windows.h>'s macros, so the seam is read first: its declarations
// are then parsed before the macros exist, and later uses of the names expand
// to the same numbers.
#include "platform/FontRasterizer.h"
#include "platform/DrawingContext.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// How the font is chosen and measured
// -----------------------------------
// GDI itself: the description becomes a LOGFONTA for CreateFontIndirectA, the
// font is selected into a memory device context of its own, GetTextMetricsA
// gives the metrics and GetTextExtentPoint32A the width of each
// one-character string. Where "Arial" is not installed, GDI's font mapper
// picks the face (its substitutes, then the closest match).
//
// How characters are drawn
// ------------------------
// TextOutA draws the character white on black into a 32-bit top-down DIB
// section with room around the cell for glyphs that overhang it; the drawn
// pixels are then blended in the context's text colour onto the target
// bitmap. The requested quality is passed on as it is: with sub-pixel
// rendering GDI writes coloured fringes, which are folded into one coverage
// per pixel with the same grey weights (0.3 red, 0.59 green, 0.11 blue) the
// atlas itself is reduced with, so the atlas comes out as if GDI had drawn
// into it directly.

namespace {

std::uint8_t greyCoverage(const std::uint8_t* bgra) {
    return static_cast<std::uint8_t>((30u * bgra[2] + 59u * bgra[1] + 11u * bgra[0] + 50u) / 100u);
}

LOGFONTA toLogFontA(const LogFont& from) {
    LOGFONTA to{};
    to.lfHeight = from.lfHeight;
    to.lfWidth = from.lfWidth;
    to.lfEscapement = from.lfEscapement;
    to.lfOrientation = from.lfOrientation;
    to.lfWeight = from.lfWeight;
    to.lfItalic = from.lfItalic;
    to.lfUnderline = from.lfUnderline;
    to.lfStrikeOut = from.lfStrikeOut;
    to.lfCharSet = from.lfCharSet;
    to.lfOutPrecision = from.lfOutPrecision;
    to.lfClipPrecision = from.lfClipPrecision;
    to.lfQuality = from.lfQuality;
    to.lfPitchAndFamily = from.lfPitchAndFamily;
    // A name without its terminator in the 32 bytes is not a name: the font
    // mapper chooses instead.
    if (std::memchr(from.lfFaceName, '\0', LF_FACESIZE)) std::memcpy(to.lfFaceName, from.lfFaceName, LF_FACESIZE);
    return to;
}

}  // namespace

struct FontRasterizer::Face {
    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face()
    {
        if (previousBitmap) SelectObject(context, previousBitmap);
        if (bitmap) DeleteObject(bitmap);
        if (previousFont) SelectObject(context, previousFont);
        if (font) DeleteObject(font);
        if (context) DeleteDC(context);
    }

    bool open(FontRasterizer& owner, const LogFont& logFont);
    bool createScratch(std::int32_t width, std::int32_t height);

    HDC context = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    std::uint8_t* bits = nullptr;  // the scratch DIB's pixels, top row first
    std::int32_t scratchWidth = 0;
    std::int32_t scratchHeight = 0;
    std::int32_t margin = 0;  // room on every side of the character cell
    // One character's coverage, reused for every draw.
    mutable std::vector<std::uint8_t> coverage;
};

FontRasterizer::FontRasterizer() : face_(new Face) {}

FontRasterizer::~FontRasterizer() = default;

std::unique_ptr<FontRasterizer> FontRasterizer::create(const LogFont& logFont)
{
    std::unique_ptr<FontRasterizer> rasterizer(new FontRasterizer);
    if (!rasterizer || !rasterizer->face_->open(*rasterizer, logFont)) return nullptr;
    return rasterizer;
}

bool FontRasterizer::Face::open(FontRasterizer& owner, const LogFont& logFont)
{
    const LOGFONTA description = toLogFontA(logFont);
    font = CreateFontIndirectA(&description);
    if (!font) return false;
    context = CreateCompatibleDC(nullptr);
    if (!context) return false;
    previousFont = SelectObject(context, font);
    if (!previousFont || previousFont == HGDI_ERROR) {
        previousFont = nullptr;
        return false;
    }
    TEXTMETRICA metrics{};
    if (!GetTextMetricsA(context, &metrics) || metrics.tmHeight <= 0) return false;
    owner.metrics_.tmHeight = metrics.tmHeight;
    owner.metrics_.tmAscent = metrics.tmAscent;
    owner.metrics_.tmDescent = metrics.tmDescent;
    owner.metrics_.tmInternalLeading = metrics.tmInternalLeading;
    owner.metrics_.tmExternalLeading = metrics.tmExternalLeading;
    owner.emPixels_ = metrics.tmHeight - metrics.tmInternalLeading;

    // Glyphs may reach past their cell on any side (a negative left bearing,
    // an italic or emboldened overhang); a cell height all round is ample.
    margin = metrics.tmHeight;
    if (!createScratch(metrics.tmMaxCharWidth + 2 * margin, metrics.tmHeight + 2 * margin)) return false;
    SetTextColor(context, RGB(255, 255, 255));
    SetBkMode(context, TRANSPARENT);
    SetTextAlign(context, TA_LEFT | TA_TOP | TA_NOUPDATECP);

    if (GetTextFaceA(context, static_cast<int>(sizeof owner.fileName_), owner.fileName_) <= 0)
        owner.fileName_[0] = '\0';
    owner.fileName_[sizeof owner.fileName_ - 1] = '\0';
    return true;
}

bool FontRasterizer::Face::createScratch(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    bitmap = CreateDIBSection(context, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap || !pixels) return false;
    previousBitmap = SelectObject(context, bitmap);
    if (!previousBitmap || previousBitmap == HGDI_ERROR) {
        previousBitmap = nullptr;
        return false;
    }
    bits = static_cast<std::uint8_t*>(pixels);
    scratchWidth = width;
    scratchHeight = height;
    coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return true;
}

std::int32_t FontRasterizer::charWidth(unsigned char ch) const
{
    if (!face_->context) return 0;
    const char text = static_cast<char>(ch);
    SIZE extent{};
    if (!GetTextExtentPoint32A(face_->context, &text, 1, &extent)) return 0;
    return extent.cx;
}

void FontRasterizer::drawChar(DrawingContext& dc, int x, int y, unsigned char ch) const
{
    const Face& face = *face_;
    if (!face.bits) return;
    const std::size_t rowBytes = static_cast<std::size_t>(face.scratchWidth) * 4;
    std::memset(face.bits, 0, rowBytes * static_cast<std::size_t>(face.scratchHeight));
    const char text = static_cast<char>(ch);
    if (!TextOutA(face.context, face.margin, face.margin, &text, 1)) return;
    GdiFlush();  // the DIB's pixels are complete only once GDI's batch is done

    // Only the rows and columns that received ink are handed on.
    int left = face.scratchWidth;
    int right = 0;
    int top = face.scratchHeight;
    int bottom = 0;
    for (int row = 0; row < face.scratchHeight; ++row) {
        const std::uint8_t* pixel = face.bits + static_cast<std::size_t>(row) * rowBytes;
        std::uint8_t* out = face.coverage.data() + static_cast<std::size_t>(row) * face.scratchWidth;
        for (int column = 0; column < face.scratchWidth; ++column, pixel += 4) {
            const std::uint8_t c = greyCoverage(pixel);
            out[column] = c;
            if (c == 0) continue;
            if (column < left) left = column;
            if (column >= right) right = column + 1;
            if (row < top) top = row;
            if (row >= bottom) bottom = row + 1;
        }
    }
    if (left >= right || top >= bottom) return;
    dc.drawCoverage(x - face.margin + left, y - face.margin + top,
                    face.coverage.data() + static_cast<std::size_t>(top) * face.scratchWidth + left, right - left,
                    bottom - top, face.scratchWidth);
}
