#pragma once
// Bitmap font: the 95 printable ASCII characters of a system font rasterised
// once into an alpha texture atlas, then drawn as batched textured quads in
// window pixel coordinates.
//
// Usage per frame: begin, setColor, drawText (any number), end. Everything
// runs on the thread whose GL context is current, after a successful create.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FontRasterizer.h"

class ImageSurface;

constexpr std::int32_t CHAR_FIRST = 32;
constexpr std::int32_t CHAR_LAST = 126;
constexpr std::int32_t NUM_GLYPHS = CHAR_LAST - CHAR_FIRST + 1;  // 95
constexpr std::int32_t ATLAS_COLUMNS = 10;
constexpr std::int32_t ATLAS_ROWS = 10;
constexpr std::size_t MAX_VERTICES = 1024;  // 256 quads per batch
constexpr std::int32_t MAX_QUADS = static_cast<std::int32_t>(MAX_VERTICES / 4);

struct Glyph {
    std::int32_t width;  // advance width in pixels
    // s, t of the top-left, bottom-left, top-right and bottom-right corners;
    // t = 0 is the atlas's top row.
    float texCoords[8];
};

// The vertex handed to OpenGL: window pixels (y down), atlas s/t, colour.
struct TextVertex {
    std::int32_t x;
    std::int32_t y;
    float s;
    float t;
    float r;
    float g;
    float b;
    float a;
};
static_assert(sizeof(TextVertex) == 32, "TextVertex is handed to OpenGL with a stride of 32");
static_assert(offsetof(TextVertex, x) == 0 && offsetof(TextVertex, y) == 4, "position first");
static_assert(offsetof(TextVertex, s) == 8 && offsetof(TextVertex, t) == 12, "texture coordinates at 8");
static_assert(offsetof(TextVertex, r) == 16 && offsetof(TextVertex, a) == 28, "colour at 16");

class BitmapFont {
public:
    BitmapFont();
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Creates the font, the atlas texture and the vertex storage. Needs a
    // current GL context. False on any failure.
    bool create(const char* faceName, std::int32_t pointSize);
    // Releases font, texture and vertices; harmless when nothing is held.
    void destroy();
    // Takes over what a created font `other` holds (its font, atlas, metrics
    // and vertices) in place of its own, which is released; `other` is left
    // destroyed. The colour and the flush observer stay this font's.
    void adopt(BitmapFont& other);

    void begin();
    void setColor(float red, float green, float blue, float alpha);
    void drawText(const char* text);
    void end();

    // Used by drawText and end.
    void drawChar(std::int32_t x, std::int32_t y, std::int32_t ch);
    void flush();

    // Steps of create, in calling order.
    void fillLogFont(const char* faceName, std::int32_t pointSize);
    bool createAtlas();
    bool extractMetrics();
    void applyMetrics(std::int32_t lineHeight, const std::int32_t (&widths)[NUM_GLYPHS]);
    void computeTexCoords(std::int32_t atlasWidth, std::int32_t atlasHeight);
    bool createAlphaTexture(const ImageSurface& surface);

    // The smallest power of two not less than value (0 for 0).
    static std::int32_t nextPowerOfTwo(std::int32_t value);
    // The quality to ask for on an OS version: 5 (CLEARTYPE_QUALITY) from
    // 6.0 on and on 5.1, else 4 (ANTIALIASED_QUALITY).
    static std::uint8_t qualityForVersion(std::uint32_t major, std::uint32_t minor);
    // Reads logPixelsY and fontQuality from the platform where still 0.
    static void readDisplaySettings();

    std::string faceName;
    std::int32_t pointSize = 0;
    std::int32_t charHeight = 0;  // line height: font height + external leading
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;  // quad height; equal to charHeight
    std::int32_t charAvgWidth = 0;
    std::int32_t charMaxWidth = 0;
    std::int32_t numQuads = 0;
    std::uint32_t texture = 0;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    TextVertex* vertexWritePos = nullptr;
    std::unique_ptr<FontRasterizer> font;
    LogFont logFont;
    Glyph glyphs[NUM_GLYPHS] = {};
    std::vector<TextVertex> vertices;

    // Shared by all fonts; 0 until read. The global font is constructed
    // before any platform is installed, so these are read on the first
    // create, not by the constructor.
    static std::int32_t logPixelsY;
    static std::uint8_t fontQuality;

    // Watches the batches flush draws (quads at vertices[0 .. 4 × count));
    // null in the program. Tests observe drawing through it.
    using FlushObserver = void (*)(void* context, const BitmapFont& font, std::int32_t quadCount);
    FlushObserver flushObserver = nullptr;
    void* flushObserverContext = nullptr;
};
