#include "platform/FontRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/DrawingContext.h"

// How the font is chosen
// ----------------------
// The face name, weight, slant and pixel size go into a fontconfig pattern,
// which the user's and the system's rules complete (FcConfigSubstitute,
// FcDefaultSubstitute); FcFontMatch then names the best file. A family that
// is not installed is replaced by the configuration's aliases, so "Arial"
// becomes a metric-compatible face such as Liberation Sans. The matched file
// is opened to check that it is really usable (loads, scalable, maps 'A'
// through a Unicode character map); if it is not, the sorted candidate list
// is tried in order. Only when no candidate at all is usable does create
// fail. Where the configuration says the face must be emboldened (a bold
// request met by a regular face), the outlines are emboldened as GDI
// synthesises bold.
//
// How the metrics are derived
// ---------------------------
// GDI's metrics for a TrueType face, with e = em height in pixels and
// u = units per em, every scaled value rounded to the nearest pixel:
//   e        = -lfHeight for a negative height (character height);
//              lfHeight × u ÷ (usWinAscent + usWinDescent) for a positive
//              one (cell height); fontconfig's default size for 0.
//   tmAscent          = usWinAscent × e ÷ u            (OS/2 table)
//   tmDescent         = usWinDescent × e ÷ u
//   tmHeight          = tmAscent + tmDescent
//   tmExternalLeading = max(0, (lineGap - ((usWinAscent + usWinDescent)
//                                 - (ascender - descender))) × e ÷ u)
//                       with lineGap, ascender, descender from hhea
// which is the rule the OpenType font format documents for Windows' external
// leading. A face without an OS/2 table uses the hhea values for both. GDI
// also consults a VDMX table where a face carries one; the faces this system
// meets (Liberation, DejaVu) do not, so it is not read.
//
// Advance widths are the hinted advances (FreeType's native hinting at the
// em size, whole pixels), as a one-character string measures under GDI; no
// kerning is applied since only single characters are measured and drawn.
//
// Rendering: both requested qualities render FreeType's 8-bit grey
// antialiasing (FT_RENDER_MODE_NORMAL). Sub-pixel rendering would only put
// coloured fringes into the atlas that the reduction to one alpha byte per
// pixel then folds back into grey, with the horizontal filter's extra blur;
// grey rendering gives the same alpha ramp directly.

namespace {

// Candidate faces for a description, best first: the match, then the sorted
// list. Each entry is already completed for rendering (FcFontRenderPrepare),
// so it carries the file, the face index and the embolden flag.
struct Candidate {
    const FcChar8* file = nullptr;
    int index = 0;
    bool embolden = false;
};

bool readCandidate(FcPattern* pattern, Candidate& candidate)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file || !file[0]) return false;
    candidate.file = file;
    int index = 0;
    candidate.index = FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    FcBool embolden = FcFalse;
    candidate.embolden = FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
    return true;
}

// Outlines only: an embedded bitmap strike would bypass the antialiasing.
constexpr std::int32_t LOAD_FLAGS = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP;

// A face whose tables open may still be damaged where the outlines are (a
// file cut short that fontconfig's cache lists all the same, whose glyphs
// beyond the end FreeType loads as empty): every printable ASCII character
// it maps must load and render, and all but the space with some ink, or
// another face is taken.
bool rendersText(FT_Face face)
{
    for (FT_ULong ch = 32; ch <= 126; ++ch) {
        const FT_UInt glyphIndex = FT_Get_Char_Index(face, ch);
        if (glyphIndex == 0) continue;
        if (FT_Load_Glyph(face, glyphIndex, LOAD_FLAGS) != 0) return false;
        if (ch != ' ' && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points == 0)
            return false;
        if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return false;
    }
    return true;
}

}  // namespace

struct FontRasterizer::Face {
    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face()
    {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    bool open(FontRasterizer& owner, const char* file, int index, bool embolden, const LogFont& logFont,
              int defaultPixels);
    bool loadGlyph(unsigned char ch, bool render) const;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::int32_t loadFlags = 0;
    bool embolden = false;
};

FontRasterizer::FontRasterizer() : face_(new Face) {}

FontRasterizer::~FontRasterizer() = default;

std::unique_ptr<FontRasterizer> FontRasterizer::create(const LogFont& logFont)
{
    // Null config: fontconfig's current configuration, loaded here (from
    // $FONTCONFIG_FILE where set). A configuration that could not be read
    // whole (memory ran out in its parser) is not asked to apply its rules.
    if (!FcInit()) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    char family[LF_FACESIZE + 1] = {};
    std::memcpy(family, logFont.lfFaceName, LF_FACESIZE);
    if (family[0]) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    const int weight = logFont.lfWeight > 0 ? logFont.lfWeight : FW_NORMAL;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::min(weight, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, logFont.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (logFont.lfHeight != 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, std::abs(double(logFont.lfHeight)));
    // Outline precision: a bitmap-only face cannot be scaled to the height.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    int defaultPixels = 0;
    double pixelSize = 0.0;
    if (FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &pixelSize) == FcResultMatch && pixelSize > 0.0)
        defaultPixels = static_cast<int>(std::lround(pixelSize));

    std::unique_ptr<FontRasterizer> rasterizer(new FontRasterizer);
    bool opened = false;

    FcResult result = FcResultNoMatch;
    bool matched = false;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        matched = true;
        Candidate candidate;
        if (readCandidate(match, candidate))
            opened = rasterizer->face_->open(*rasterizer, reinterpret_cast<const char*>(candidate.file), candidate.index,
                                      candidate.embolden, logFont, defaultPixels);
        FcPatternDestroy(match);
    }
    // No match at all (no face, or no memory left for one): the sorted
    // list, which costs fontconfig far more, would hold nothing either.
    if (!opened && matched) {
        // Untrimmed: a trimmed list leaves out every face that covers no
        // character the first one lacks, and the first is the one that failed.
        if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && !opened; ++i) {
                FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
                if (!prepared) continue;
                Candidate candidate;
                if (readCandidate(prepared, candidate))
                    opened = rasterizer->face_->open(*rasterizer, reinterpret_cast<const char*>(candidate.file), candidate.index,
                                              candidate.embolden, logFont, defaultPixels);
                FcPatternDestroy(prepared);
            }
            FcFontSetDestroy(sorted);
        }
    }
    FcPatternDestroy(pattern);
    if (!opened) return nullptr;
    return rasterizer;
}

bool FontRasterizer::Face::open(FontRasterizer& owner, const char* file, int index, bool emboldenFace,
                                const LogFont& logFont, int defaultPixels)
{
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return false;
    }
    FT_Face opened = nullptr;
    if (FT_New_Face(library, file, index, &opened) != 0) return false;
    const bool usable = FT_IS_SCALABLE(opened) && opened->units_per_EM > 0 &&
                        FT_Select_Charmap(opened, FT_ENCODING_UNICODE) == 0 && FT_Get_Char_Index(opened, 'A') != 0;
    if (!usable) {
        FT_Done_Face(opened);
        return false;
    }

    const std::int32_t unitsPerEm = opened->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(opened, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(opened, FT_SFNT_HHEA));
    const std::int32_t hheaAscender = hhea ? hhea->Ascender : opened->ascender;
    const std::int32_t hheaDescender = hhea ? hhea->Descender : opened->descender;
    const std::int32_t lineGap =
        hhea ? hhea->Line_Gap : std::max<std::int32_t>(0, opened->height - (opened->ascender - opened->descender));
    std::int32_t winAscent = hheaAscender;
    std::int32_t winDescent = -hheaDescender;
    if (os2 && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) {
        FT_Done_Face(opened);
        return false;
    }

    int em = 0;
    if (logFont.lfHeight < 0)
        em = -logFont.lfHeight;
    else if (logFont.lfHeight > 0)
        em = mulDiv(logFont.lfHeight, unitsPerEm, winAscent + winDescent);
    else
        em = defaultPixels;
    if (em <= 0) em = 16;
    if (FT_Set_Pixel_Sizes(opened, 0, static_cast<FT_UInt>(em)) != 0 || !rendersText(opened)) {
        FT_Done_Face(opened);
        return false;
    }

    if (face) FT_Done_Face(face);
    face = opened;
    embolden = emboldenFace;
    loadFlags = LOAD_FLAGS;
    owner.emPixels_ = em;

    owner.metrics_.tmAscent = mulDiv(winAscent, em, unitsPerEm);
    owner.metrics_.tmDescent = mulDiv(winDescent, em, unitsPerEm);
    owner.metrics_.tmHeight = owner.metrics_.tmAscent + owner.metrics_.tmDescent;
    owner.metrics_.tmInternalLeading = owner.metrics_.tmHeight - em;
    const std::int32_t gap = lineGap - ((winAscent + winDescent) - (hheaAscender - hheaDescender));
    owner.metrics_.tmExternalLeading = std::max<std::int32_t>(0, mulDiv(gap, em, unitsPerEm));

    std::strncpy(owner.fileName_, file, sizeof owner.fileName_ - 1);
    owner.fileName_[sizeof owner.fileName_ - 1] = '\0';
    return true;
}

bool FontRasterizer::Face::loadGlyph(unsigned char ch, bool render) const
{
    // Codes 32 to 126 are the same in the ANSI code page and in Unicode.
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, ch);
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0) return false;
    if (embolden) FT_GlyphSlot_Embolden(face->glyph);
    if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
    return true;
}

std::int32_t FontRasterizer::charWidth(unsigned char ch) const
{
    if (!face_->face || !face_->loadGlyph(ch, false)) return 0;
    return static_cast<std::int32_t>((face_->face->glyph->advance.x + 32) >> 6);
}

void FontRasterizer::drawChar(DrawingContext& dc, int x, int y, unsigned char ch) const
{
    if (!face_->face || !face_->loadGlyph(ch, true)) return;
    const FT_GlyphSlot slot = face_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return;
    const int left = x + slot->bitmap_left;
    const int top = y + metrics_.tmAscent - slot->bitmap_top;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    if (bitmap.pitch > 0) {
        dc.drawCoverage(left, top, bitmap.buffer, width, rows, bitmap.pitch);
        return;
    }
    // A negative pitch stores the rows bottom-up from the buffer's start.
    const int step = -bitmap.pitch;
    for (int row = 0; row < rows; ++row)
        dc.drawCoverage(left, top + row, bitmap.buffer + (rows - 1 - row) * step, width, 1, step);
}
