// The walk over a JPEG's entropy-coded data that the Windows picture path
// runs before OLE sees a file: whole pictures of every layout are complete,
// data cut anywhere is incomplete, a code outside its table is damaged, and
// what it cannot follow is left unchecked.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/JpegScanCheck.h"
#include "tests/jpeg_fixtures.h"

namespace {

using fixtures::Bytes;
using platform::JpegScanCheck;

const char* nameOf(JpegScanCheck check) {
    switch (check) {
    case JpegScanCheck::complete: return "complete";
    case JpegScanCheck::incomplete: return "incomplete";
    case JpegScanCheck::damaged: return "damaged";
    case JpegScanCheck::notChecked: return "not checked";
    }
    return "?";
}

struct Walk {
    JpegScanCheck check;
    bool endMarkerSeen;
};

Walk walk(const Bytes& bytes) {
    Walk result{JpegScanCheck::notChecked, true};
    result.check = platform::checkJpegScans(bytes.data(), bytes.size(), result.endMarkerSeen);
    return result;
}

// Detail everywhere, in as many bytes per pixel as the input colour space has.
Bytes busyJpeg(const fixtures::JpegRecipe& recipe) {
    const int components = fixtures::componentsOf(recipe.input);
    return fixtures::encodeJpeg(recipe, [components](int x, int y, std::uint8_t* p) {
        std::uint8_t rgb[3];
        fixtures::busy(x, y, rgb);
        for (int i = 0; i < components; ++i) p[i] = rgb[i % 3];
    });
}

fixtures::JpegRecipe sized(int width, int height) {
    fixtures::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    return recipe;
}

fixtures::JpegRecipe sampled(int width, int height, int h0, int v0) {
    fixtures::JpegRecipe recipe = sized(width, height);
    recipe.sampling[0][0] = h0;
    recipe.sampling[0][1] = v0;
    recipe.sampling[1][0] = recipe.sampling[1][1] = recipe.sampling[2][0] = recipe.sampling[2][1] = 1;
    return recipe;
}

fixtures::JpegRecipe grey(int width, int height) {
    fixtures::JpegRecipe recipe = sized(width, height);
    recipe.input = JCS_GRAYSCALE;
    return recipe;
}

fixtures::JpegRecipe cmyk(int width, int height) {
    fixtures::JpegRecipe recipe = sized(width, height);
    recipe.input = JCS_CMYK;
    return recipe;
}

fixtures::JpegRecipe restarts(int width, int height) {
    fixtures::JpegRecipe recipe = sized(width, height);
    recipe.restartRows = 1;
    return recipe;
}

// The end marker and the two bytes of data before it: the scan's last bits.
Bytes dataCutBeforeTheEnd(const Bytes& jpeg, std::size_t dataBytesLost) {
    return fixtures::cat(fixtures::slice(jpeg, 0, jpeg.size() - 2 - dataBytesLost), fixtures::EOI);
}

Bytes withoutEndMarker(const Bytes& jpeg) { return fixtures::slice(jpeg, 0, jpeg.size() - 2); }

TEST(JpegScanCheck, WholePicturesOfEveryLayoutAreComplete) {
    struct Case {
        const char* what;
        fixtures::JpegRecipe recipe;
    };
    // Sizes that leave partial blocks and partial MCUs at the right and the
    // bottom edges, where the block counts of interleaved and single-component
    // scans differ.
    const Case cases[] = {
        {"4:2:0, 16 x 16", sampled(16, 16, 2, 2)},
        {"4:2:0, 17 x 9", sampled(17, 9, 2, 2)},
        {"4:4:4, 23 x 5", sampled(23, 5, 1, 1)},
        {"4:2:2, 33 x 17", sampled(33, 17, 2, 1)},
        {"4:1:1 (4 x 1), 37 x 3", sampled(37, 3, 4, 1)},
        {"4:4:0 (1 x 2), 9 x 31", sampled(9, 31, 1, 2)},
        {"greyscale, 1 x 1", grey(1, 1)},
        {"greyscale, 19 x 21", grey(19, 21)},
        {"CMYK, 4 components, 13 x 11", cmyk(13, 11)},
        {"restart markers every MCU row, 40 x 40", restarts(40, 40)},
        {"restart markers, 4:2:0, 35 x 50", [] {
             fixtures::JpegRecipe recipe = sampled(35, 50, 2, 2);
             recipe.restartRows = 1;
             return recipe;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes jpeg = busyJpeg(c.recipe);
        const Walk whole = walk(jpeg);
        EXPECT_STREQ(nameOf(whole.check), "complete");
        EXPECT_TRUE(whole.endMarkerSeen);
        // The same data without its end marker is whole too; the caller adds
        // the marker.
        const Walk unended = walk(withoutEndMarker(jpeg));
        EXPECT_STREQ(nameOf(unended.check), "complete");
        EXPECT_FALSE(unended.endMarkerSeen);
    }
}

// Every cut of the data is found, with or without an end marker after it,
// however few bytes it takes: the last byte of the data is the last of the
// final block's bits.
TEST(JpegScanCheck, DataCutAnywhereIsIncomplete) {
    const Bytes colour = busyJpeg(sampled(32, 32, 2, 2));
    const Bytes greyscale = busyJpeg(grey(24, 24));
    const Bytes restarted = busyJpeg(restarts(40, 40));
    for (const Bytes* jpeg : {&colour, &greyscale, &restarted}) {
        const std::size_t start = fixtures::scanDataStart(*jpeg);
        const std::size_t end = jpeg->size() - 2;
        ASSERT_LT(start + 40, end);
        for (const std::size_t keep : {start, start + 1, start + (end - start) / 3, start + (end - start) / 2, end - 8}) {
            SCOPED_TRACE(testing::Message() << "data bytes kept: " << keep - start << " of " << end - start);
            const Bytes cut = fixtures::slice(*jpeg, 0, keep);
            EXPECT_STREQ(nameOf(walk(cut).check), "incomplete");
            EXPECT_STREQ(nameOf(walk(fixtures::cat(cut, fixtures::EOI)).check), "incomplete");
        }
        // Of the final byte only its padding bits may be lost, and a busy
        // picture's last block needs more than the padding.
        EXPECT_STREQ(nameOf(walk(dataCutBeforeTheEnd(*jpeg, 2)).check), "incomplete");
    }
}

TEST(JpegScanCheck, ByteStuffingFillBytesAndTrailingBytesAreFollowed) {
    const Bytes jpeg = busyJpeg(sampled(48, 48, 2, 2));
    // A busy picture's data holds stuffed 0xFF bytes (FF 00), which are data,
    // not markers.
    const std::size_t start = fixtures::scanDataStart(jpeg);
    bool stuffed = false;
    for (std::size_t i = start; i + 1 < jpeg.size() - 2; ++i) stuffed = stuffed || (jpeg[i] == 0xFF && jpeg[i + 1] == 0);
    ASSERT_TRUE(stuffed) << "the fixture holds no stuffed byte";

    // Fill bytes (0xFF) may precede any marker, here the end marker.
    const Bytes filled = fixtures::cat(withoutEndMarker(jpeg), Bytes{0xFF, 0xFF, 0xFF, 0xD9});
    EXPECT_STREQ(nameOf(walk(filled).check), "complete");
    EXPECT_TRUE(walk(filled).endMarkerSeen);
    // Bytes after the end marker are not the picture's.
    const Bytes trailing = fixtures::cat(jpeg, Bytes(64, 0xAB));
    EXPECT_STREQ(nameOf(walk(trailing).check), "complete");
}

// A restart marker lost from the middle: the intervals after it no longer
// add up to the picture's MCUs.
TEST(JpegScanCheck, MissingRestartMarkerIsIncomplete) {
    const Bytes jpeg = busyJpeg(restarts(40, 40));
    const std::size_t second = fixtures::findMarker(jpeg, 0xD1, fixtures::scanDataStart(jpeg));
    ASSERT_LT(second, jpeg.size());
    Bytes lost = jpeg;
    lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(second), lost.begin() + static_cast<std::ptrdiff_t>(second) + 2);
    EXPECT_STREQ(nameOf(walk(lost).check), "incomplete");
}

// Sixteen 1 bits are no code of the standard DC table (its longest codes
// have 9 bits, and nine 1 bits are not one of them).
TEST(JpegScanCheck, CodeOutsideItsTableIsDamaged) {
    Bytes jpeg = busyJpeg(grey(16, 16));
    const std::size_t start = fixtures::scanDataStart(jpeg);
    const Bytes ones = {0xFF, 0x00, 0xFF, 0x00};
    std::copy(ones.begin(), ones.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(start));
    EXPECT_STREQ(nameOf(walk(jpeg).check), "damaged");
}

// The greyscale frame edited to list a second component, which no scan
// then holds.
TEST(JpegScanCheck, ComponentWithoutAScanIsIncomplete) {
    Bytes jpeg = busyJpeg(grey(16, 16));
    const std::size_t frame = fixtures::findMarker(jpeg, 0xC0);
    ASSERT_LT(frame, jpeg.size());
    ASSERT_EQ(jpeg[frame + 9], 1) << "one component";
    jpeg[frame + 3] = static_cast<std::uint8_t>(jpeg[frame + 3] + 3);  // the segment's length
    jpeg[frame + 9] = 2;
    const Bytes second = {2, 0x11, 0};
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(frame + 13), second.begin(), second.end());
    EXPECT_STREQ(nameOf(walk(jpeg).check), "incomplete");
    // A frame with no scan at all.
    const Bytes noScan = fixtures::cat(fixtures::slice(jpeg, 0, fixtures::findMarker(jpeg, 0xDA)), fixtures::EOI);
    EXPECT_STREQ(nameOf(walk(noScan).check), "incomplete");
}

// What the walk does not follow goes to the decoder unjudged: other coding
// processes, tables it does not have, headers cut short or out of range.
TEST(JpegScanCheck, WhatItCannotFollowIsNotChecked) {
    fixtures::JpegRecipe progressive = sized(16, 16);
    progressive.progressive = true;
    fixtures::JpegRecipe arithmetic = sized(16, 16);
    arithmetic.arithmetic = true;
    const Bytes jpeg = busyJpeg(sized(16, 16));

    Bytes noTables = jpeg;
    for (std::size_t at = fixtures::findMarker(noTables, 0xC4); at < noTables.size();
         at = fixtures::findMarker(noTables, 0xC4)) {
        const std::size_t length = (std::size_t{noTables[at + 2]} << 8) | noTables[at + 3];
        noTables.erase(noTables.begin() + static_cast<std::ptrdiff_t>(at),
                       noTables.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    }
    const std::size_t frame = fixtures::findMarker(jpeg, 0xC0);
    ASSERT_LT(frame + 12, jpeg.size());
    Bytes zeroWidth = jpeg;
    zeroWidth[frame + 7] = zeroWidth[frame + 8] = 0;
    Bytes badSampling = jpeg;
    badSampling[frame + 11] = 0x51;  // 5 x 1: above the largest factor, 4
    Bytes overlongSegment = jpeg;
    const std::size_t quant = fixtures::findMarker(overlongSegment, 0xDB);
    ASSERT_LT(quant + 20, jpeg.size());
    overlongSegment[quant + 2] = overlongSegment[quant + 3] = 0xFF;

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"the start marker alone", {0xFF, 0xD8}},
        {"progressive", busyJpeg(progressive)},
        {"arithmetic-coded", busyJpeg(arithmetic)},
        {"no Huffman tables (the decoder's defaults)", noTables},
        {"zero width (the height or width comes later)", zeroWidth},
        {"a sampling factor out of range", badSampling},
        {"a segment longer than the file", overlongSegment},
        {"cut inside the quantisation tables", fixtures::slice(jpeg, 0, quant + 20)},
        {"a second frame", fixtures::cat(withoutEndMarker(jpeg), fixtures::slice(jpeg, 2, jpeg.size()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(nameOf(walk(c.bytes).check), "not checked");
    }
}

}  // namespace
