/*
 * Checks how ImageSurface::loadFile turns TGA and JPEG files into 32-bit BGRA pixels, and which
 * files it refuses. TGA input is put together byte by byte from tgaHeader and literal pixel data;
 * JPEG input comes from fixtures::encodeJpeg and is often cut or patched afterwards. The fixture
 * writes these bytes to a temporary directory, the surface loads them by path, and pixelAt reads
 * single pixels back. TGA pixels are compared exactly, JPEG colours within a tolerance because the
 * coding is lossy. The last test counts open file descriptors around loads that succeed and loads
 * that fail.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/ImageSurface.h"
#include "tests/jpeg_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the 18-byte header that starts a TGA file. The colour map fields, bytes 1 and 3 to 7,
// stay 0, and the test of skipped data fills them in itself.
Bytes tgaHeader(std::uint8_t type, std::uint8_t depth, std::uint8_t descriptor, std::uint16_t width,
                std::uint16_t height, std::uint8_t idLength = 0) {
    Bytes h(18, 0);
    h[0] = idLength;
    h[2] = type;
    // Sizes are stored low byte first: a width of 1000 (0x03E8) becomes 0xE8, 0x03.
    h[12] = width & 0xFF;
    h[13] = width >> 8;
    h[14] = height & 0xFF;
    h[15] = height >> 8;
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

// The left operand is taken by value, so header + R0 + R1 grows a copy and the shared row
// constants stay as they are.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Row 0 is the top of the picture and rows lie pitch bytes apart. The four bytes come back as
// blue, green, red, alpha. Coordinates are not checked, so the surface must be loaded and large
// enough.
Bytes pixelAt(const ImageSurface& s, int x, int y) {
    const std::uint8_t* p = s.pixels + y * s.pitch + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Every file a case needs is written into a fresh directory of its own.
class ImageLoading : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarnwick-image-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // A name written several times is listed several times; the later removals find nothing
        // and do no harm. The files must be gone before rmdir, which only takes an empty
        // directory.
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    // Opening with "wb" truncates, so the cases of a loop can reuse one name. The path is returned
    // by value, and when the call is nested in loadFile(write(...).c_str()) the temporary string
    // lives until the load has returned.
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // An empty vector may have a null data pointer, so nothing is written for it; the file
        // still exists with length 0.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return path;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

// 2 x 2, 24-bit: r0 is the first stored row, r1 the second.
const Bytes R0 = {1, 2, 3, 4, 5, 6};
const Bytes R1 = {7, 8, 9, 10, 11, 12};

TEST_F(ImageLoading, TgaRowOrderFollowsTheOriginBits) {
    struct Case {
        std::uint8_t descriptor;
        // True only when the two origin bits, mask 0x30, equal 0x20. 0x28 & 0x30 is 0x20 and
        // counts as top first, 0x30 does not, and the low four bits have no say.
        bool firstStoredRowIsTop;
    };
    for (const Case c : {Case{0x00, false}, Case{0x10, false}, Case{0x20, true}, Case{0x30, false},
                         Case{0x28, true}, Case{0x08, false}}) {
        SCOPED_TRACE(static_cast<int>(c.descriptor));
        ImageSurface s;
        ASSERT_TRUE(s.loadFile(write("rows.tga", tgaHeader(2, 24, c.descriptor, 2, 2) + R0 + R1).c_str()));
        ASSERT_EQ(s.width, 2);
        ASSERT_EQ(s.height, 2);
        const Bytes& top = c.firstStoredRowIsTop ? R0 : R1;
        const Bytes& bottom = c.firstStoredRowIsTop ? R1 : R0;
        // The stored bytes are already in blue, green, red order, so they are expected unchanged,
        // with alpha filled in as 255. For descriptor 0x00 the top row is R1, and pixel (0, 0) is
        // 7, 8, 9, 255.
        EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{top[0], top[1], top[2], 255}));
        EXPECT_EQ(pixelAt(s, 1, 0), (Bytes{top[3], top[4], top[5], 255}));
        EXPECT_EQ(pixelAt(s, 0, 1), (Bytes{bottom[0], bottom[1], bottom[2], 255}));
        EXPECT_EQ(pixelAt(s, 1, 1), (Bytes{bottom[3], bottom[4], bottom[5], 255}));
    }
}

TEST_F(ImageLoading, TgaDepthsAndGreyType) {
    // One surface takes all three loads, so each load must also replace the picture of the one
    // before.
    ImageSurface s;
    ASSERT_TRUE(s.loadFile(write("a.tga", tgaHeader(2, 32, 0x28, 2, 1) + Bytes{1, 2, 3, 4, 5, 6, 7, 0}).c_str()));
    EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{1, 2, 3, 4})) << "stored alpha is kept";
    // A stored alpha of 0 must stay 0 and not be replaced by the 255 that formats without alpha
    // receive.
    EXPECT_EQ(pixelAt(s, 1, 0), (Bytes{5, 6, 7, 0}));

    ASSERT_TRUE(s.loadFile(write("g.tga", tgaHeader(2, 8, 0x00, 1, 2) + Bytes{200, 10}).c_str()));
    // Descriptor 0 stores the bottom row first, so the 200 that comes first in the file ends up at
    // y = 1 and the 10 at the top.
    EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{10, 10, 10, 255}));
    EXPECT_EQ(pixelAt(s, 0, 1), (Bytes{200, 200, 200, 255}));

    // Uncompressed grey files are read like 8-bit true-colour ones.
    ASSERT_TRUE(s.loadFile(write("grey.tga", tgaHeader(3, 8, 0x20, 2, 1) + Bytes{200, 30}).c_str()));
    EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{200, 200, 200, 255}));
    EXPECT_EQ(pixelAt(s, 1, 0), (Bytes{30, 30, 30, 255}));
}

// The pixels follow the image ID and, when the file carries one, the colour
// map: its stored entries times the entry size rounded up to whole bytes.
TEST_F(ImageLoading, TgaImageIdAndColourMapAreSkipped) {
    struct Case {
        const char* what;
        std::uint8_t idLength, mapType;
        std::uint16_t mapLength;
        std::uint8_t entryBits;
        // How many filler bytes the case puts between header and pixel, which is what the loader
        // has to step over.
        std::size_t skipped;
    };
    // Three 24-bit entries take 3 * 3 = 9 bytes. 15 bits round up to 2 bytes, so the ID and two
    // entries take 5 + 2 * 2 = 9. A map length counts for nothing while the map type is 0.
    const Case cases[] = {
        {"a 5-byte image ID", 5, 0, 0, 0, 5},
        {"a map length without a map", 0, 0, 4, 24, 0},
        {"3 entries of 24 bits", 0, 1, 3, 24, 9},
        {"an ID and 2 entries of 15 bits", 5, 1, 2, 15, 9},
        {"256 entries of 32 bits", 0, 1, 256, 32, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = tgaHeader(2, 24, 0x20, 1, 1, c.idLength);
        file[1] = c.mapType;
        file[3] = 7;  // the first entry's index does not change what is stored
        file[5] = c.mapLength & 0xFF;
        file[6] = c.mapLength >> 8;
        file[7] = c.entryBits;
        // The filler differs from the pixel, so skipping too few bytes would show up as 0xEE (238)
        // in place of 40, 50, 60.
        file = file + Bytes(c.skipped, 0xEE) + Bytes{40, 50, 60};
        ImageSurface s;
        ASSERT_TRUE(s.loadFile(write("skip.tga", file).c_str()));
        EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{40, 50, 60, 255}));
    }
}

TEST_F(ImageLoading, RefusedTgaLeavesTheSurfaceUntouched) {
    struct Case {
        std::uint8_t type, depth;
        std::uint16_t width, height;
    };
    // The first eight cases pair a type with a depth that is not accepted: odd depths for type 2,
    // 24 bits for type 3, and the types 0, 1, 10 and 11. The last two have a side of 0.
    const Case cases[] = {
        {2, 16, 1, 1}, {2, 15, 1, 1}, {2, 0, 1, 1},  {10, 24, 1, 1}, {3, 24, 1, 1},
        {1, 8, 1, 1},  {0, 24, 1, 1}, {11, 8, 1, 1}, {2, 24, 0, 1},  {2, 24, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " depth " << int(c.depth) << " size "
                                        << c.width << " x " << c.height);
        ImageSurface s;
        ASSERT_TRUE(s.create(1, 1));
        // The fill value marks the old pixel and the saved pointer shows whether the buffer was
        // replaced; a refused load may change neither.
        std::memset(s.pixels, 0x5A, 4);
        std::uint8_t* before = s.pixels;
        // 16 data bytes are more than a 1 x 1 picture needs at any of these depths, so lack of
        // data cannot be the reason for the refusal.
        EXPECT_FALSE(s.loadFile(write("bad.tga", tgaHeader(c.type, c.depth, 0, c.width, c.height) +
                                                     Bytes(16, 0x11)).c_str()));
        EXPECT_EQ(s.pixels, before);
        EXPECT_EQ(s.width, 1);
        EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{0x5A, 0x5A, 0x5A, 0x5A}));
    }
}

TEST_F(ImageLoading, ShortTgaReadsMissingBytesAsZero) {
    ImageSurface s;
    // Top row first: the end of the second row is missing.
    ASSERT_TRUE(s.loadFile(write("t.tga", tgaHeader(2, 24, 0x20, 2, 2) + R0 + Bytes{7, 8}).c_str()));
    // The file holds 8 of the 12 pixel bytes, so the first row is complete.
    EXPECT_EQ(pixelAt(s, 1, 0), (Bytes{4, 5, 6, 255}));
    // Blue and green were stored and red was not. Alpha is 255 even for a pixel with no stored
    // bytes, as the next line shows.
    EXPECT_EQ(pixelAt(s, 0, 1), (Bytes{7, 8, 0, 255}));
    EXPECT_EQ(pixelAt(s, 1, 1), (Bytes{0, 0, 0, 255}));
    // Bottom row first: the missing bytes belong to the top row.
    ASSERT_TRUE(s.loadFile(write("b.tga", tgaHeader(2, 24, 0x00, 2, 2) + R0 + Bytes{7}).c_str()));
    EXPECT_EQ(pixelAt(s, 0, 1), (Bytes{1, 2, 3, 255}));
    // The second stored row is the top one here, and only its first byte exists.
    EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{7, 0, 0, 255}));
    // A large picture that holds most of its data loads too.
    ASSERT_TRUE(s.loadFile(write("big.tga", tgaHeader(2, 8, 0x20, 1000, 1000) + Bytes(600000, 9)).c_str()));
    // At one byte per pixel, 600000 bytes fill rows 0 to 599 of 1000, so this is the last stored
    // pixel and the next line checks the first missing one.
    EXPECT_EQ(pixelAt(s, 999, 599), (Bytes{9, 9, 9, 255}));
    EXPECT_EQ(pixelAt(s, 0, 600), (Bytes{0, 0, 0, 255}));
}

// A short file loads when it lacks no more bytes than it holds, or at most
// 64 KiB; a header the file cannot back is refused before anything is
// allocated for it.
TEST_F(ImageLoading, ShortTgaLoadsOnlyWhenTheFileCanBackIt) {
    struct Case {
        std::uint16_t width, height;
        std::uint8_t depth;
        std::size_t pixelBytes;
        bool loads;
    };
    // 1000 x 1000 needs 1000000 bytes: with 500000 it lacks as many as it holds and loads, with
    // 499999 it lacks 500001 and does not. The 18 header bytes are not counted as held, or that
    // case would pass. 256 x 256 and 128 x 128 x 4 both lack exactly 65536 bytes, the limit of 64
    // KiB, while 256 x 257 lacks 65792.
    const Case cases[] = {
        {1000, 1000, 8, 500000, true},  {1000, 1000, 8, 499999, false}, {1000, 1000, 8, 333333, false},
        {256, 256, 8, 0, true},         {256, 257, 8, 0, false},         {128, 128, 32, 0, true},
        {65535, 65535, 32, 64, false},  {65535, 65535, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << int(c.depth) << " with "
                                        << c.pixelBytes << " bytes");
        ImageSurface s;
        EXPECT_EQ(s.loadFile(write("short.tga", tgaHeader(2, c.depth, 0x20, c.width, c.height) +
                                                    Bytes(c.pixelBytes, 1)).c_str()),
                  c.loads);
        if (!c.loads) {
            // The surface was new, so null pixels show that the refusal left no buffer behind.
            EXPECT_EQ(s.pixels, nullptr);
        }
    }
}

// A file that really holds 65535 x 65535 pixels (sparse here, so it costs no
// disk) is still more than any surface may take: it is refused before its
// 4 GiB are read.
TEST_F(ImageLoading, TgaLargerThanAnySurfaceIsRefusedUnread) {
    const std::string path = write("sparse.tga", tgaHeader(2, 8, 0x20, 65535, 65535));
    // truncate lengthens the file to what its header promises, so the rule for short files cannot
    // be what refuses it. The product is 4294836225, too large for a 32-bit int, hence the LL
    // suffixes.
    ASSERT_EQ(truncate(path.c_str(), 18 + 65535LL * 65535LL), 0);
    ImageSurface s;
    EXPECT_FALSE(s.loadFile(path.c_str()));
    EXPECT_EQ(s.pixels, nullptr);
}

TEST_F(ImageLoading, UnreadableFilesGiveFalse) {
    ImageSurface s;
    EXPECT_FALSE(s.loadFile(write("empty.tga", {}).c_str()));
    EXPECT_FALSE(s.loadFile(write("empty.jpg", {}).c_str()));
    const Bytes header = tgaHeader(2, 24, 0, 2, 2);
    // Ten bytes reach the type in byte 2 but not the sizes in bytes 12 to 15 or the depth in byte
    // 16.
    EXPECT_FALSE(s.loadFile(write("header.tga", Bytes(header.begin(), header.begin() + 10)).c_str()))
        << "a truncated header reads its depth as 0";
    EXPECT_FALSE(s.loadFile((dir_ + "/missing.tga").c_str()));
    EXPECT_FALSE(s.loadFile((dir_ + "/missing.jpg").c_str()));
    // On Linux a directory can be opened for reading and fails only at the first read, so success
    // in opening is not enough to go on.
    const std::string directory = dir_ + "/folder.jpg";
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    EXPECT_FALSE(s.loadFile(directory.c_str()));
    // The folder is not in files_, so it is removed here; left in place it would keep TearDown's
    // rmdir from working.
    rmdir(directory.c_str());
    EXPECT_FALSE(s.loadFile(nullptr));
}

// The bytes stay the same and only the name changes: .TGA and .tga are recognised, also in the
// middle of a name, but the mixed spelling .Tga is not.
TEST_F(ImageLoading, NameChoosesTheReader) {
    const Bytes tga = tgaHeader(2, 24, 0x20, 1, 1) + Bytes{1, 2, 3};
    ImageSurface s;
    EXPECT_TRUE(s.loadFile(write("upper.TGA", tga).c_str()));
    EXPECT_TRUE(s.loadFile(write("inside.tga.jpg", tga).c_str())) << "the form may stand anywhere in the name";
    EXPECT_FALSE(s.loadFile(write("mixed.Tga", tga).c_str())) << "goes to the picture decoder";
}

// The count includes the entries "." and ".." and the descriptor opendir itself uses. That surplus
// is the same at each call, so results are only good for comparing with each other. -1 means the
// directory could not be opened.
int openDescriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int count = 0;
    while (readdir(d)) ++count;
    closedir(d);
    return count;
}

// ---- JPEG ----

using fixtures::cat;
using fixtures::EOI;
using fixtures::encodeJpeg;
using fixtures::JpegRecipe;
using fixtures::slice;

// Red comes first here, the reverse of a surface's byte order; expectNear does the swap.
struct Rgb {
    std::uint8_t r, g, b;
};

const Rgb RED{220, 30, 30}, GREEN{30, 200, 40}, BLUE{20, 40, 210}, YELLOW{240, 220, 20};

// Four flat quadrants, written in the recipe's input colour space: RGB, grey
// (the red level), or CMYK inks as the file stores them (inverted when the
// file carries an Adobe marker).
Bytes quadrants(JpegRecipe recipe) {
    return encodeJpeg(recipe, [recipe](int x, int y, std::uint8_t* p) {
        // The halves use integer division: in a picture 61 wide, columns 0 to 29 are left and 30
        // to 60 are right.
        const bool left = x < recipe.width / 2;
        const Rgb c = y < recipe.height / 2 ? (left ? RED : GREEN) : (left ? BLUE : YELLOW);
        if (recipe.input == JCS_GRAYSCALE) {
            p[0] = c.r;
        } else if (recipe.input == JCS_CMYK) {
            // The same flag decides whether the encoder writes the Adobe marker, so inks and
            // marker agree. A red level of 220 is stored as 220 when inverted and as 255 - 220 =
            // 35 of cyan otherwise.
            const bool inverted = recipe.adobeMarker;
            p[0] = inverted ? c.r : 255 - c.r;
            p[1] = inverted ? c.g : 255 - c.g;
            p[2] = inverted ? c.b : 255 - c.b;
            p[3] = inverted ? 255 : 0;  // no black ink
        } else {
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    });
}

// Alpha is compared exactly because it does not pass through the lossy coding. The ASSERT leaves
// only this helper, not the calling test.
void expectNear(const Bytes& bgra, Rgb c, int tolerance = 8) {
    ASSERT_EQ(bgra.size(), 4u);
    EXPECT_NEAR(bgra[0], c.b, tolerance);
    EXPECT_NEAR(bgra[1], c.g, tolerance);
    EXPECT_NEAR(bgra[2], c.r, tolerance);
    EXPECT_EQ(bgra[3], 255);
}

// Each quadrant's centre, in a surface of any size.
void expectQuadrants(const ImageSurface& s, bool grey = false) {
    // The centres lie far from the borders between quadrants, where subsampled colour blends the
    // neighbours. For 48 x 32 the points are (12, 8), (36, 8), (12, 24) and (36, 24).
    const int l = s.width / 4, r = s.width * 3 / 4, t = s.height / 4, b = s.height * 3 / 4;
    // A grey file was written from the red level alone, so RED is expected back as 220, 220, 220.
    const auto look = [grey](Rgb c) { return grey ? Rgb{c.r, c.r, c.r} : c; };
    expectNear(pixelAt(s, l, t), look(RED));
    expectNear(pixelAt(s, r, t), look(GREEN));
    expectNear(pixelAt(s, l, b), look(BLUE));
    expectNear(pixelAt(s, r, b), look(YELLOW));
}

JpegRecipe sized(int width, int height) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    return recipe;
}

TEST_F(ImageLoading, JpegComesBackUprightInBgra) {
    ImageSurface s;
    ASSERT_TRUE(s.loadFile(write("picture.jpg", quadrants(sized(48, 32))).c_str()));
    ASSERT_EQ(s.width, 48);
    ASSERT_EQ(s.height, 32);
    // 48 pixels of 4 bytes, with no padding between rows.
    EXPECT_EQ(s.pitch, 192);
    EXPECT_EQ(s.previousObject, nullptr) << "the bitmap is deselected again";
    expectQuadrants(s);
    // Names without a TGA form go to the decoder whatever they end in.
    EXPECT_TRUE(s.loadFile(write("picture.Tga", quadrants(sized(48, 32))).c_str()));
}

// Every colour space, sampling and coding a desktop picture viewer shows.
TEST_F(ImageLoading, EveryKindOfJpegDecodesToBgra) {
    struct Case {
        const char* what;
        JpegRecipe recipe;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh 64 x 48 recipe, so one case's changes never carry over into
    // the next.
    const auto add = [&](const char* what, auto change) {
        JpegRecipe recipe = sized(64, 48);
        change(recipe);
        cases.push_back({what, recipe});
    };
    add("baseline 4:2:0", [](JpegRecipe&) {});
    add("greyscale", [](JpegRecipe& s) { s.input = JCS_GRAYSCALE; });
    add("RGB stored as RGB", [](JpegRecipe& s) { s.stored = JCS_RGB; });
    add("CMYK, Adobe (inverted inks)", [](JpegRecipe& s) { s.input = JCS_CMYK; });
    add("CMYK without an Adobe marker", [](JpegRecipe& s) {
        s.input = JCS_CMYK;
        s.adobeMarker = false;
    });
    // The inks go in as CMYK and libjpeg converts them to YCCK while encoding, so the loader has
    // to undo both that conversion and the inversion.
    add("YCCK, Adobe", [](JpegRecipe& s) {
        s.input = JCS_CMYK;
        s.stored = JCS_YCCK;
    });
    add("4:1:0 (Y 4 x 2)", [](JpegRecipe& s) { s.sampling[0][0] = 4, s.sampling[0][1] = 2; });
    add("3 x 1", [](JpegRecipe& s) { s.sampling[0][0] = 3, s.sampling[0][1] = 1; });
    // With a largest factor of 2 x 2, Cb at 2 x 1 has full width and half the rows, and Cr at 1 x
    // 1 is halved both ways, so the two need different upsampling.
    add("unequal Cb and Cr", [](JpegRecipe& s) {
        s.sampling[0][0] = 2, s.sampling[0][1] = 2;
        s.sampling[1][0] = 2, s.sampling[1][1] = 1;
        s.sampling[2][0] = 1, s.sampling[2][1] = 1;
    });
    add("arithmetic", [](JpegRecipe& s) { s.arithmetic = true; });
    // One restart row puts a restart marker after each row of blocks, where the arithmetic decoder
    // has to start its statistics afresh.
    add("arithmetic with restarts", [](JpegRecipe& s) {
        s.arithmetic = true;
        s.restartRows = 1;
    });
    add("arithmetic progressive", [](JpegRecipe& s) {
        s.arithmetic = true;
        s.progressive = true;
    });
    add("progressive CMYK", [](JpegRecipe& s) {
        s.input = JCS_CMYK;
        s.progressive = true;
    });
    // With 16 x 16 blocks, 61 x 35 is coded as 64 x 48, and the padding must not show in the
    // surface's size.
    add("odd size, 4:2:0", [](JpegRecipe& s) { s.width = 61, s.height = 35; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSurface s;
        ASSERT_TRUE(s.loadFile(write("kind.jpg", quadrants(c.recipe)).c_str()));
        EXPECT_EQ(s.width, c.recipe.width);
        EXPECT_EQ(s.height, c.recipe.height);
        expectQuadrants(s, c.recipe.input == JCS_GRAYSCALE);
    }
}

// An arithmetic encoder drops the zero bytes that end its data, so a
// complete picture's data can end long before its last row: all of a flat
// one's does. Such pictures are whole, and larger than any rule of pixels
// per byte would let through.
TEST_F(ImageLoading, CompleteArithmeticPicturesLoadAtAnySize) {
    struct Case {
        const char* what;
        std::function<void(int, int, std::uint8_t*)> pixel;
        Rgb probe;  // at the bottom right corner
    };
    const Case cases[] = {
        {"smooth", fixtures::gradient, Rgb{140, 153, 139}},
        {"flat", fixtures::flat(200, 120, 40), Rgb{200, 120, 40}},
        {"busy top, flat bottom", [](int x, int y, std::uint8_t* p) {
             // Row 1200 is 75 * 16, so the border falls between two rows of blocks and none of
             // them mixes detail with flat colour.
             if (y < 1200) fixtures::busy(x, y, p);
             else p[0] = 10, p[1] = 100, p[2] = 250;
         }, Rgb{10, 100, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 2560 x 2560 is over 6.5 million pixels, while a flat picture's data shrinks to very
        // little; a failure prints the file's size.
        JpegRecipe recipe = sized(2560, 2560);
        recipe.arithmetic = true;
        const Bytes jpeg = encodeJpeg(recipe, c.pixel);
        ImageSurface s;
        ASSERT_TRUE(s.loadFile(write("arithmetic.jpg", jpeg).c_str())) << jpeg.size() << " bytes";
        ASSERT_EQ(s.width, 2560);
        ASSERT_EQ(s.height, 2560);
        expectNear(pixelAt(s, 2559, 2559), c.probe);
    }
}

// Damage that leaves the picture whole is no reason to refuse it.
TEST_F(ImageLoading, HarmlessFlawsStillLoad) {
    const Bytes huffman = quadrants(sized(64, 64));
    JpegRecipe arithmeticRecipe = sized(64, 64);
    arithmeticRecipe.arithmetic = true;
    const Bytes arithmetic = quadrants(arithmeticRecipe);
    // 0xC0 marks a baseline frame header. findMarker returns the size when it finds nothing, which
    // the assertion rules out before the offset is used for slicing.
    const std::size_t sof = fixtures::findMarker(huffman, 0xC0);
    ASSERT_LT(sof, huffman.size());
    // 590 KB of comments in front of the frame.
    Bytes comments = slice(huffman, 0, 2);
    // Each segment is the comment marker FF FE and the length 65535, which counts its own two
    // bytes, so 65533 bytes of text follow. Nine segments of 65537 bytes make 589833.
    for (int i = 0; i < 9; ++i) {
        comments = cat(comments, Bytes{0xFF, 0xFE, 0xFF, 0xFF});
        comments.resize(comments.size() + 65533, 'c');
    }
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Dropping the last 2 bytes removes just the end marker FF D9. The stray bytes contain no FF,
    // so they cannot pass for a marker. The comments buffer already has the start marker, so the
    // picture is appended from offset 2.
    const Case cases[] = {
        {"16 stray bytes between two segments",
         cat(cat(slice(huffman, 0, sof), Bytes(16, 0x42)), slice(huffman, sof, huffman.size()))},
        {"no end marker after complete data", slice(huffman, 0, huffman.size() - 2)},
        {"no end marker after complete arithmetic data", slice(arithmetic, 0, arithmetic.size() - 2)},
        {"a megabyte of zeros after the end marker", cat(huffman, Bytes(1 << 20, 0))},
        {"590 KB of comments before the frame", cat(comments, slice(huffman, 2, huffman.size()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSurface s;
        ASSERT_TRUE(s.loadFile(write("flawed.jpg", c.bytes).c_str()));
        EXPECT_EQ(s.width, 64);
        expectQuadrants(s);
    }
}

TEST_F(ImageLoading, DamagedJpegGivesFalse) {
    const Bytes jpeg = quadrants(sized(64, 64));
    ASSERT_GT(jpeg.size(), 200u);
    Bytes badFrame = jpeg;
    const std::size_t sof = fixtures::findMarker(badFrame, 0xC0);
    // Covers the offsets patched below: from the marker, byte 4 is the sample precision and bytes
    // 7 and 8 are the width.
    ASSERT_LT(sof + 9, badFrame.size());
    badFrame[sof + 7] = badFrame[sof + 8] = 0;  // width 0
    Bytes twelveBit = jpeg;
    twelveBit[sof + 4] = 12;

    JpegRecipe busyRecipe = sized(512, 512);
    busyRecipe.arithmetic = true;
    const Bytes arithmetic = encodeJpeg(busyRecipe, fixtures::busy);
    // Copied from the arithmetic recipe to keep its size, then switched to Huffman coding with
    // several scans.
    JpegRecipe progressiveRecipe = busyRecipe;
    progressiveRecipe.arithmetic = false;
    progressiveRecipe.progressive = true;
    const Bytes progressive = encodeJpeg(progressiveRecipe, fixtures::busy);
    // The last scan of the progression, a refinement, missing.
    const std::size_t lastScan = [&] {
        std::size_t at = 0;
        // Steps from one scan marker to the next, starting 2 bytes past the last hit, until
        // findMarker returns the size. In coded data an FF byte is followed by 00 or a restart
        // code, so FF DA does not turn up inside a scan.
        for (std::size_t i = fixtures::findMarker(progressive, 0xDA); i < progressive.size();
             i = fixtures::findMarker(progressive, 0xDA, i + 2)) {
            at = i;
        }
        return at;
    }();
    const Bytes arithmeticHeader = slice(arithmetic, 0, fixtures::findMarker(arithmetic, 0xDA));
    // Unlike arithmeticHeader, which stops before the scan marker, a slice up to here includes the
    // scan's own header.
    const std::size_t arithmeticData = fixtures::scanDataStart(arithmetic);
    // One row of blocks: no rows below the end of its data to judge.
    JpegRecipe smallRecipe = sized(16, 16);
    smallRecipe.arithmetic = true;
    const Bytes small = quadrants(smallRecipe);
    const Bytes smallHeader = slice(small, 0, fixtures::scanDataStart(small));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Cutting 40 bytes takes the end marker and 38 bytes of picture data with it. Where an end
    // marker is added after a cut, the file looks properly finished and only the lack of picture
    // data gives it away.
    const Case cases[] = {
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"start marker then noise", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x13, 0x37, 1, 2, 3, 4, 5}},
        {"zero-width frame", badFrame},
        {"12-bit samples", twelveBit},
        {"truncated to half", slice(jpeg, 0, jpeg.size() / 2)},
        {"cut before the end marker", slice(jpeg, 0, jpeg.size() - 40)},
        {"cut in half, end marker added", cat(slice(jpeg, 0, jpeg.size() / 2), EOI)},
        {"arithmetic frame header then end marker", cat(arithmeticHeader, EOI)},
        {"arithmetic scan header then end marker", cat(slice(arithmetic, 0, arithmeticData), EOI)},
        {"arithmetic scan of zero bytes", cat(cat(slice(arithmetic, 0, arithmeticData), Bytes(8, 0)), EOI)},
        {"small arithmetic scan header then end marker", cat(smallHeader, EOI)},
        {"small arithmetic scan header, nothing more", smallHeader},
        {"small arithmetic scan of zero bytes", cat(cat(smallHeader, Bytes(5, 0)), EOI)},
        {"arithmetic cut in half, end marker added", cat(slice(arithmetic, 0, arithmetic.size() / 2), EOI)},
        {"arithmetic cut in half", slice(arithmetic, 0, arithmetic.size() / 2)},
        {"progressive without its last scan", cat(slice(progressive, 0, lastScan), EOI)},
        {"progressive cut in a scan", slice(progressive, 0, progressive.size() * 2 / 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSurface s;
        EXPECT_FALSE(s.loadFile(write("damaged.jpg", c.bytes).c_str()));
    }
}

// A picture larger than the caller keeps is decoded reduced by 1/2, 1/4 or
// 1/8: the smallest reduction that fits, or 1/8 when none does. Sides round
// up. TGA files are never reduced.
TEST_F(ImageLoading, LargePicturesAreDecodedReducedToFit) {
    struct Case {
        int width, height, maxSide;
        int expectedWidth, expectedHeight;
    };
    // 65 x 48 halves to 32.5 x 24, rounded up to 33 x 24. 200 x 30 fits 50 exactly at a quarter,
    // but a limit of 49 forces an eighth, 25 x 4. 1000 is still 125 at an eighth and is returned
    // over the limit. In 96 x 120 the height decides: half is 60, a quarter is 30.
    const Case cases[] = {
        {64, 48, 64, 64, 48},  {65, 48, 64, 33, 24}, {200, 30, 64, 50, 8},
        {200, 30, 50, 50, 8},  {200, 30, 49, 25, 4}, {1000, 40, 64, 125, 5},
        {96, 120, 30, 24, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.maxSide);
        ImageSurface s;
        ASSERT_TRUE(s.loadFile(write("large.jpg", quadrants(sized(c.width, c.height))).c_str(), c.maxSide));
        EXPECT_EQ(s.width, c.expectedWidth);
        EXPECT_EQ(s.height, c.expectedHeight);
        // With only 4 or 5 rows left, the sample points lie too close to the borders between
        // quadrants for a clear colour.
        if (c.expectedHeight >= 8) expectQuadrants(s);
    }
    ImageSurface s;
    // 40 x 2 pixels of 3 bytes are the 240 bytes given, and the width stays 40 although the limit
    // is 8.
    EXPECT_TRUE(s.loadFile(write("wide.tga", tgaHeader(2, 24, 0x20, 40, 2) + Bytes(240, 9)).c_str(), 8));
    EXPECT_EQ(s.width, 40);
}

// The file is read as the decoder needs it: a huge file of zeros is refused
// from its first bytes, and a gigabyte after the end marker is never read.
// (Sparse files: nothing is written to disk.)
TEST_F(ImageLoading, HugeFilesAreNotReadWhole) {
    const std::int64_t gigabyte = std::int64_t{1} << 30;
    const std::string zeros = write("zeros.jpg", {});
    ASSERT_EQ(truncate(zeros.c_str(), gigabyte), 0);
    const Bytes jpeg = quadrants(sized(32, 32));
    const std::string padded = write("padded.jpg", jpeg);
    ASSERT_EQ(truncate(padded.c_str(), gigabyte), 0);
    ImageSurface s;
    // The first two bytes are not the start marker FF D8, so nothing after them can make this a
    // JPEG.
    EXPECT_FALSE(s.loadFile(zeros.c_str()));
    ASSERT_TRUE(s.loadFile(padded.c_str()));
    expectQuadrants(s);
}

// Every way a load can end, the successful ones included, closes the file
// it opened; leaked buffers and decoder state are caught by the sanitizer
// builds of this test.
TEST_F(ImageLoading, NoLoadLeavesAFileOpen) {
    const Bytes jpeg = quadrants(sized(16, 16));
    const std::string sparse = write("sparse.tga", tgaHeader(2, 8, 0x20, 65535, 65535));
    ASSERT_EQ(truncate(sparse.c_str(), 18 + 65535LL * 65535LL), 0);
    const std::string folder = dir_ + "/folder.tga";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so the load has to return false without waiting, or the test would hang.
    const std::string fifo = dir_ + "/pipe.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Registered by hand because the pipe was not made by write, so that TearDown removes it too.
    files_.push_back(fifo);
    struct Case {
        std::string path;
        bool loads;
    };
    // The files are written while this array is built, before the descriptors are counted.
    // short.tga holds 6 of 12 bytes and may load; unbacked.tga holds 6 of 64000000 and may not.
    const Case cases[] = {
        {write("ok.tga", tgaHeader(2, 24, 0x00, 2, 2) + R0 + R1), true},
        {write("short.tga", tgaHeader(2, 24, 0x20, 2, 2) + R0), true},
        {write("type.tga", tgaHeader(10, 24, 0, 2, 2) + R0 + R1), false},
        {write("unbacked.tga", tgaHeader(2, 32, 0, 4000, 4000) + R0), false},
        {sparse, false},
        {write("header.tga", Bytes(7, 0)), false},
        {write("empty.tga", {}), false},
        {write("ok.jpg", jpeg), true},
        {write("cut.jpg", slice(jpeg, 0, jpeg.size() / 2)), false},
        {write("noise.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 1, 2}), false},
        {write("empty.jpg", {}), false},
        {folder, false},
        {fifo, false},
    };
    const int before = openDescriptors();
    // Also catches the -1 of a failed count, which would otherwise equal a later -1 and let the
    // comparison pass.
    ASSERT_GT(before, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Three loads per case, each with its own surface that is destroyed before the count, so a
        // descriptor lost on each load would raise the count by three.
        for (int round = 0; round < 3; ++round) {
            ImageSurface s;
            EXPECT_EQ(s.loadFile(c.path.c_str()), c.loads);
        }
        EXPECT_EQ(openDescriptors(), before);
    }
    rmdir(folder.c_str());
}

}  // namespace
