#include "gl/gl_font.h"

#include <GL/gl.h>

#include <cassert>
#include <cstring>
#include <utility>

#include "app/AppState.h"
#include "image/ImageSurface.h"
#include "platform/Platform.h"

std::int32_t BitmapFont::logPixelsY = 0;
std::uint8_t BitmapFont::fontQuality = 0;

// The global font is constructed during static initialisation, before any
// platform backend is installed, so construction touches nothing outside the
// object; the desktop resolution and the quality are read on first create.
BitmapFont::BitmapFont() = default;

// By process exit scene release has already destroyed the font, so this
// makes no GL call without a context.
BitmapFont::~BitmapFont() { destroy(); }

std::uint8_t BitmapFont::qualityForVersion(std::uint32_t major, std::uint32_t minor)
{
    if (major >= 6 || (major == 5 && minor == 1)) return CLEARTYPE_QUALITY;
    return ANTIALIASED_QUALITY;
}

void BitmapFont::readDisplaySettings()
{
    // Read once and cached for the process; a resolution the platform cannot
    // tell (0) is asked again by the next create.
    if (logPixelsY == 0) logPixelsY = platform::current().logPixelsY();
    if (fontQuality == 0) {
        platform::OsVersion version;
        if (!platform::current().getVersion(version)) version = platform::OsVersion{};
        fontQuality = qualityForVersion(version.major, version.minor);
    }
}

std::int32_t BitmapFont::nextPowerOfTwo(std::int32_t value)
{
    if (value <= 0) return 0;
    const std::uint64_t target = static_cast<std::uint32_t>(value);
    std::uint64_t power = target & (~target + 1);  // lowest set bit
    while (power < target) power <<= 1;
    // Beyond 2^30 there is no 32-bit signed answer; 0 makes the atlas fail.
    return power > static_cast<std::uint64_t>(INT32_MAX) ? 0 : static_cast<std::int32_t>(power);
}

void BitmapFont::fillLogFont(const char* name, std::int32_t points)
{
    logFont = LogFont{};
    // Negative: the character (em) height, without internal leading.
    logFont.lfHeight = -mulDiv(points, logPixelsY, 72);
    logFont.lfWeight = FW_BOLD;
    logFont.lfCharSet = ANSI_CHARSET;
    logFont.lfOutPrecision = OUT_STROKE_PRECIS;
    logFont.lfClipPrecision = CLIP_STROKE_PRECIS;
    logFont.lfQuality = fontQuality;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // A name that does not fit with its terminator is not cut short into
    // another face's name: the font configuration chooses instead.
    const std::size_t length = name ? std::strlen(name) : 0;
    if (length < static_cast<std::size_t>(LF_FACESIZE)) std::memcpy(logFont.lfFaceName, name, length);
}

bool BitmapFont::create(const char* name, std::int32_t points)
{
    readDisplaySettings();
    faceName = name ? name : "";
    pointSize = points;
    fillLogFont(name, points);

    std::unique_ptr<FontRasterizer> created = FontRasterizer::create(logFont);
    if (!created) return false;  // the font held before, if any, stays
    font = std::move(created);

    if (!createAtlas()) {
        destroy();
        return false;
    }
    // After the first create the storage is kept by destroy, so creating
    // again does not allocate.
    vertices.resize(MAX_VERTICES);
    vertexWritePos = vertices.data();
    return true;
}

void BitmapFont::destroy()
{
    font.reset();
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        texture = 0;
    }
    vertices.clear();
    vertexWritePos = nullptr;
}

void BitmapFont::adopt(BitmapFont& other)
{
    if (&other == this) return;
    destroy();
    faceName = std::move(other.faceName);
    pointSize = other.pointSize;
    charHeight = other.charHeight;
    cellWidth = other.cellWidth;
    cellHeight = other.cellHeight;
    charAvgWidth = other.charAvgWidth;
    charMaxWidth = other.charMaxWidth;
    numQuads = 0;
    texture = other.texture;
    other.texture = 0;
    font = std::move(other.font);
    logFont = other.logFont;
    std::memcpy(glyphs, other.glyphs, sizeof glyphs);
    vertices.swap(other.vertices);
    vertexWritePos = vertices.empty() ? nullptr : vertices.data();
    other.destroy();
}

bool BitmapFont::extractMetrics()
{
    if (!font) return false;
    const TextMetrics& metrics = font->textMetrics();
    std::int32_t widths[NUM_GLYPHS];
    for (std::int32_t c = CHAR_FIRST; c <= CHAR_LAST; ++c)
        widths[c - CHAR_FIRST] = font->charWidth(static_cast<unsigned char>(c));
    applyMetrics(metrics.tmHeight + metrics.tmExternalLeading, widths);
    return true;
}

void BitmapFont::applyMetrics(std::int32_t lineHeight, const std::int32_t (&widths)[NUM_GLYPHS])
{
    charHeight = lineHeight;
    cellHeight = lineHeight;
    charMaxWidth = 0;
    std::int32_t sum = 0;
    for (std::int32_t k = 0; k < NUM_GLYPHS; ++k) {
        glyphs[k].width = widths[k];
        if (widths[k] > charMaxWidth) charMaxWidth = widths[k];
        sum += widths[k];
    }
    charAvgWidth = sum / NUM_GLYPHS;
    // Half an average character of room to the right of the widest one, so
    // an overhanging glyph stays inside its own cell.
    cellWidth = charAvgWidth / 2 + charMaxWidth;
}

bool BitmapFont::createAtlas()
{
    if (!extractMetrics()) return false;
    const std::int32_t atlasHeight = nextPowerOfTwo(ATLAS_ROWS * charHeight);
    const std::int32_t atlasWidth = nextPowerOfTwo(ATLAS_COLUMNS * cellWidth);
    if (atlasWidth <= 0 || atlasHeight <= 0) return false;

    ImageSurface surface;
    if (!surface.create(atlasWidth, atlasHeight) || !surface.dc) return false;
    surface.selectIntoContext();
    DrawingContext& dc = *surface.dc;
    // The context belongs to this local surface, so its text colour need not
    // be restored.
    dc.setTextColor(255, 255, 255);
    dc.fillRect(0, 0, atlasWidth, atlasHeight, 0, 0, 0, 0);
    std::int32_t code = CHAR_FIRST;
    for (std::int32_t row = 0; row < ATLAS_ROWS; ++row) {
        for (std::int32_t column = 0; column < ATLAS_COLUMNS; ++column, ++code) {
            if (code > CHAR_LAST) continue;
            font->drawChar(dc, column * cellWidth, row * charHeight, static_cast<unsigned char>(code));
        }
    }
    surface.deselectFromContext();

    computeTexCoords(surface.width, surface.height);
    const bool created = createAlphaTexture(surface);
    surface.destroy();
    return created;
}

void BitmapFont::computeTexCoords(std::int32_t atlasWidth, std::int32_t atlasHeight)
{
    const double width = static_cast<float>(atlasWidth);
    const double height = static_cast<float>(atlasHeight);
    for (std::int32_t k = 0; k < NUM_GLYPHS; ++k) {
        const std::int32_t row = k / ATLAS_COLUMNS;
        const std::int32_t column = k % ATLAS_COLUMNS;
        const std::int32_t x0 = cellWidth * column;
        const std::int32_t x1 = x0 + glyphs[k].width;
        const std::int32_t y0 = charHeight * row;
        const std::int32_t y1 = y0 + charHeight;
        float* tc = glyphs[k].texCoords;
        tc[0] = static_cast<float>(x0 / width);
        tc[1] = static_cast<float>(y0 / height);
        tc[2] = static_cast<float>(x0 / width);
        tc[3] = static_cast<float>(y1 / height);
        tc[4] = static_cast<float>(x1 / width);
        tc[5] = static_cast<float>(y0 / height);
        tc[6] = static_cast<float>(x1 / width);
        tc[7] = static_cast<float>(y1 / height);
    }
}

bool BitmapFont::createAlphaTexture(const ImageSurface& surface)
{
    const std::size_t size = static_cast<std::size_t>(surface.width) * static_cast<std::size_t>(surface.height);
    std::unique_ptr<std::uint8_t[]> grey(new std::uint8_t[size]);
    // White on black becomes the alpha ramp (254 where fully covered).
    surface.toGreyscale(grey.get());

    // A create on a font that was not destroyed first must not leak the
    // previous atlas.
    if (texture != 0) glDeleteTextures(1, &texture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Rows top first, so t = 0 is the atlas's top row. The width is a power
    // of two of at least 16, so rows meet the default unpack alignment.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, surface.width, surface.height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 grey.get());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void BitmapFont::begin()
{
    // The window being drawn into: its client size as the window procedure
    // last recorded it.
    const GLdouble width = g_app.clientWidth;
    const GLdouble height = g_app.clientHeight;

    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);

    // One unit per pixel, origin at the client area's top-left, y down.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    // The caller's modelview matrix is saved too, and end gives it back.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    numQuads = 0;
    // Without the storage of a successful create nothing is queued.
    vertexWritePos = vertices.size() == MAX_VERTICES ? vertices.data() : nullptr;
}

void BitmapFont::setColor(float red, float green, float blue, float alpha)
{
    color[0] = red;
    color[1] = green;
    color[2] = blue;
    color[3] = alpha;
}

void BitmapFont::drawText(const char* text)
{
    if (!text) return;
    std::int32_t x = 1;
    std::int32_t y = 1;
    const std::int32_t spaceWidth = glyphs[0].width;
    unsigned char previous = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char c = *p;
        if (c == ' ') {
            // A space right after a carriage return does not move the pen.
            if (previous != '\r') x += spaceWidth;
        } else if (c == '\n' || c == '\r') {
            y += charHeight;
            x = 1;
        } else if (c == '\t') {
            x += 4 * spaceWidth;
        } else if (c > CHAR_FIRST && c <= CHAR_LAST) {
            drawChar(x, y, c);
            x += glyphs[c - CHAR_FIRST].width;
        }
        // Every other byte is ignored: no quad, no advance.
        previous = c;
    }
}

void BitmapFont::drawChar(std::int32_t x, std::int32_t y, std::int32_t ch)
{
    assert(ch >= CHAR_FIRST && ch <= CHAR_LAST);
    // Where assertions are compiled out, a stray code is dropped rather than
    // read from outside the glyph table.
    if (ch < CHAR_FIRST || ch > CHAR_LAST || !vertexWritePos) return;

    const Glyph& glyph = glyphs[ch - CHAR_FIRST];
    const std::int32_t width = glyph.width;
    const std::int32_t height = cellHeight;
    const float* tc = glyph.texCoords;
    const float r = color[0], g = color[1], b = color[2], a = color[3];
    // Counter-clockwise on the screen (y down): top-left, bottom-left,
    // bottom-right, top-right.
    vertexWritePos[0] = TextVertex{x, y, tc[0], tc[1], r, g, b, a};
    vertexWritePos[1] = TextVertex{x, y + height, tc[2], tc[3], r, g, b, a};
    vertexWritePos[2] = TextVertex{x + width, y + height, tc[6], tc[7], r, g, b, a};
    vertexWritePos[3] = TextVertex{x + width, y, tc[4], tc[5], r, g, b, a};
    vertexWritePos += 4;
    ++numQuads;

    if (numQuads == MAX_QUADS) {
        flush();
        numQuads = 0;
        vertexWritePos = vertices.data();
    }
}

void BitmapFont::flush()
{
    if (flushObserver) flushObserver(flushObserverContext, *this, numQuads);
    const TextVertex* first = vertices.data();
    if (!first || numQuads <= 0) return;

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Pointed again at every batch: another part of the frame may have
    // pointed the arrays elsewhere.
    glVertexPointer(2, GL_INT, sizeof(TextVertex), &first->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TextVertex), &first->s);
    glColorPointer(4, GL_FLOAT, sizeof(TextVertex), &first->r);
    glDrawArrays(GL_QUADS, 0, 4 * numQuads);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

void BitmapFont::end()
{
    if (numQuads > 0) flush();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Restores the current colour and the lighting state, its enable flag
    // included. The blend function set by begin stays.
    glPopAttrib();
}
