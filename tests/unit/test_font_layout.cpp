// Text layout and batching of the bitmap font, over a font whose metrics are
// set by hand. No GL context is current here, so the GL calls of begin, flush
// and end are ignored by the dispatch; the batches are watched through the
// font's flush observer. Drawing for real is covered by the atlas GL test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppState.h"
#include "gl/gl_font.h"

namespace {

constexpr std::int32_t SPACE_WIDTH = 4;
constexpr std::int32_t LINE = 16;  // charHeight and cellHeight

// The vertices of one flush, four to a quad, copied out when the observer was called.
struct Batch {
    std::vector<TextVertex> vertices;
};

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_app.clientWidth = 640;
        g_app.clientHeight = 480;
        // Widths are indexed by character code minus CHAR_FIRST, so entry 0 is the space. A and B
        // get widths unlike the default 7, so that an advance taken from the wrong glyph shows up
        // in the pen position.
        std::int32_t widths[NUM_GLYPHS];
        for (auto& w : widths) w = 7;
        widths[0] = SPACE_WIDTH;
        widths['A' - CHAR_FIRST] = 9;
        widths['B' - CHAR_FIRST] = 8;
        // The metrics must come before the texture coordinates, which are worked out from the cell
        // size that applyMetrics sets.
        font.applyMetrics(LINE, widths);
        font.computeTexCoords(256, 256);
        // The storage a successful create leaves behind.
        font.vertices.resize(MAX_VERTICES);
        // The lambda captures nothing and reaches the fixture's batches through the context
        // pointer. It copies the vertices because the font's queue is filled again for the next
        // batch; only the first 4 x quadCount entries belong to this one.
        font.flushObserver = [](void* context, const BitmapFont& f, std::int32_t quadCount) {
            auto* batches = static_cast<std::vector<Batch>*>(context);
            batches->push_back({{f.vertices.begin(), f.vertices.begin() + 4 * quadCount}});
        };
        font.flushObserverContext = &batches;
    }

    // Every quad drawn, in drawing order, across all batches.
    std::vector<TextVertex> drawnVertices() const
    {
        std::vector<TextVertex> all;
        for (const Batch& b : batches) all.insert(all.end(), b.vertices.begin(), b.vertices.end());
        return all;
    }

    BitmapFont font;
    std::vector<Batch> batches;
};

struct Pen {
    std::int32_t x;
    std::int32_t y;
};

struct LayoutCase {
    const char* name;
    const char* text;
    std::vector<Pen> quadOrigins;  // top-left corner of each queued quad
};

TEST_F(TextLayout, PenRulesPlaceEachQuad)
{
    const std::int32_t S = SPACE_WIDTH;
    // The pen starts at (1, 1). A advances it by 9 to x = 10, and a space then takes it to 14. A
    // carriage return moves down a line just as a line feed does, so the pair puts B at y = 1 +
    // 32. Literals are split after a hex escape because a following A or B would be read as
    // another hex digit.
    const LayoutCase cases[] = {
        {"A then B", "AB", {{1, 1}, {10, 1}}},
        {"a space queues nothing and advances", "A B", {{1, 1}, {10 + S, 1}}},
        {"line feed", "A\nB", {{1, 1}, {1, 1 + LINE}}},
        {"carriage return and line feed move two lines", "A\r\nB", {{1, 1}, {1, 1 + 2 * LINE}}},
        {"space after carriage return does not move", "\r B", {{1, 1 + LINE}}},
        {"space after line feed moves", "\n B", {{1 + S, 1 + LINE}}},
        {"tab is four spaces", "\tA", {{1 + 4 * S, 1}}},
        {"byte 200 and form feed are ignored", "A\xC8\x0C" "B", {{1, 1}, {10, 1}}},
        {"control and high bytes are ignored", "\x01\x1F\x7F\xFF" "A", {{1, 1}}},
        {"only spaces and line feeds", "  \n \n ", {}},
        {"empty string", "", {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        batches.clear();
        font.begin();
        font.drawText(c.text);
        font.end();
        // An empty list expects that the observer was not called at all, which is stricter than a
        // batch with no quads.
        if (c.quadOrigins.empty()) {
            EXPECT_TRUE(batches.empty()) << "nothing to draw, so no draw call";
            continue;
        }
        ASSERT_EQ(batches.size(), 1u);
        const std::vector<TextVertex> v = drawnVertices();
        // The sizes are asserted, not just expected, because the loop below indexes by them and
        // would read past the end.
        ASSERT_EQ(v.size(), 4 * c.quadOrigins.size());
        for (std::size_t q = 0; q < c.quadOrigins.size(); ++q) {
            // Vertex 4q is the top-left corner of quad q.
            EXPECT_EQ(v[4 * q].x, c.quadOrigins[q].x) << "quad " << q;
            EXPECT_EQ(v[4 * q].y, c.quadOrigins[q].y) << "quad " << q;
        }
    }
}

TEST_F(TextLayout, PenAfterABEndsAtEighteen)
{
    font.begin();
    font.drawText("AB");
    font.end();
    const std::vector<TextVertex> v = drawnVertices();
    ASSERT_EQ(v.size(), 8u);
    // Corners run top-left, bottom-left, bottom-right, top-right, so vertex 4 + 2 is the second
    // quad's bottom-right: 1 + 9 + 8 = 18.
    EXPECT_EQ(v[6].x, 18) << "B's right edge is where the pen stops";
}

TEST_F(TextLayout, QuadOfAGlyphCoversItsAdvanceAndCellHeight)
{
    font.begin();
    font.drawText("A");
    font.end();
    const std::vector<TextVertex> v = drawnVertices();
    ASSERT_EQ(v.size(), 4u);
    // The glyph stores its corners as top-left, bottom-left, top-right, bottom-right, while a quad
    // is drawn around its outline. The last two pairs therefore change places: vertex 2 takes
    // entries 6 and 7, vertex 3 takes 4 and 5.
    const float* tc = font.glyphs['A' - CHAR_FIRST].texCoords;
    const struct {
        std::int32_t x, y;
        float s, t;
    } expected[4] = {
        {1, 1, tc[0], tc[1]},    // top-left
        {1, 17, tc[2], tc[3]},   // bottom-left
        {10, 17, tc[6], tc[7]},  // bottom-right
        {10, 1, tc[4], tc[5]},   // top-right
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, expected[i].x);
        EXPECT_EQ(v[i].y, expected[i].y);
        EXPECT_EQ(v[i].s, expected[i].s);
        EXPECT_EQ(v[i].t, expected[i].t);
    }
}

TEST_F(TextLayout, ThreeHundredCharactersDrawTwoBatchesEachQuadOnce)
{
    // The queue holds 256 quads, so 300 characters split into 256 drawn from inside drawText and
    // 44 left for end.
    const std::string text(300, 'A');
    font.begin();
    font.drawText(text.c_str());
    ASSERT_EQ(batches.size(), 1u) << "a full queue is drawn while text is still queued";
    EXPECT_EQ(batches[0].vertices.size(), 4u * 256);
    font.end();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].vertices.size(), 4u * 44);

    const std::vector<TextVertex> v = drawnVertices();
    ASSERT_EQ(v.size(), 4u * 300);
    // The pen must carry on across the split. Character 299 lands at 1 + 9 x 299 = 2692, far
    // beyond the client width of 640, so long text is neither wrapped nor cut.
    for (int k = 0; k < 300; ++k) ASSERT_EQ(v[4 * k].x, 1 + 9 * k) << "character " << k;
}

TEST_F(TextLayout, EachStringKeepsTheColourItWasQueuedWith)
{
    // The colour is stored in each vertex, so a later setColor must not reach quads already
    // queued. Joining the batches makes the check independent of how the two strings were divided
    // among them.
    font.begin();
    font.setColor(1.0f, 1.0f, 0.0f, 1.0f);
    font.drawText("A");
    font.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    font.drawText("B");
    font.end();
    const std::vector<TextVertex> v = drawnVertices();
    ASSERT_EQ(v.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Blue is the one channel that differs between the two colours: vertices 0 to 3 belong to
        // the first string, 4 to 7 to the second.
        const float blue = i < 4 ? 0.0f : 1.0f;
        EXPECT_EQ(v[i].r, 1.0f);
        EXPECT_EQ(v[i].g, 1.0f);
        EXPECT_EQ(v[i].b, blue);
        EXPECT_EQ(v[i].a, 1.0f);
    }
    EXPECT_EQ(v[0].x, 1);
    EXPECT_EQ(v[4].x, 1) << "both strings start at pen (1, 1)";
    EXPECT_EQ(v[4].y, 1);
}

TEST_F(TextLayout, FontWithoutStorageQueuesNothing)
{
    // This font has had neither metrics nor vertex storage set up. It shares the observer, so an
    // empty list really means that nothing was flushed.
    BitmapFont fresh;
    fresh.flushObserver = font.flushObserver;
    fresh.flushObserverContext = &batches;
    fresh.begin();
    fresh.drawText("AB");
    fresh.end();
    EXPECT_TRUE(batches.empty());
}

TEST_F(TextLayout, CodeOutsideTheGlyphRangeIsAProgrammingError)
{
    font.begin();
#ifdef NDEBUG
    // Assertions are compiled out: the stray code is dropped.
    font.drawChar(1, 1, CHAR_FIRST - 1);
    font.drawChar(1, 1, CHAR_LAST + 1);
    font.end();
    EXPECT_TRUE(batches.empty());
#else
    // The C run-time's report names the file and the condition: glibc's the
    // file first, the Windows run-time's the condition first.
#ifdef _WIN32
    const char* const report = "ch >= CHAR_FIRST && ch <= CHAR_LAST.*gl_font";
#else
    const char* const report = "gl_font.*ch >= CHAR_FIRST && ch <= CHAR_LAST";
#endif
    // A death test runs its statement in a child process, so the abort does not end this one, and
    // the font here stays in the begun state that the closing end expects.
    EXPECT_DEATH(font.drawChar(1, 1, CHAR_LAST + 1), report);
    EXPECT_DEATH(font.drawChar(1, 1, CHAR_FIRST - 1), report);
    font.end();
#endif
}

}  // namespace
