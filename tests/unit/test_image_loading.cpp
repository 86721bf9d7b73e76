/*
 * Checks ImageSurface::loadFile against files whose bytes are built here, so the expected pixels
 * are known exactly for TGA and within a small tolerance for JPEG. A test composes a byte vector
 * with tgaHeader or one of the JPEG builders, stores it through the fixture's write, loads it by
 * path and compares what pixelAt returns. Other cases feed damaged, short or oversized input and
 * check that the load reports failure, in several of them also that the surface keeps its earlier
 * state. The last test counts the process's open descriptors around repeated loads. The fixture
 * removes the files afterwards, but directories a test creates are removed by that test.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/ImageSurface.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the 18-byte TGA header with 16-bit fields low byte first: a width of 1000 (0x03E8) is
// stored as E8 03. The colour map fields, bytes 1 and 3 to 7, stay zero; a test that needs them
// patches the result.
Bytes tgaHeader(std::uint8_t type, std::uint8_t depth, std::uint8_t descriptor, std::uint16_t width,
                std::uint16_t height, std::uint8_t idLength = 0) {
    Bytes h(18, 0);
    h[0] = idLength;
    h[2] = type;
    h[12] = width & 0xFF;
    h[13] = width >> 8;
    h[14] = height & 0xFF;
    h[15] = height >> 8;
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

// The left operand is taken by value, so the copy is extended and the caller's vector stays
// unchanged. This lets shared constants such as R0 be used in many sums.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns the four stored bytes in the order blue, green, red, alpha, with y counted from the top
// row. Nothing is range-checked, so the surface must be loaded and x and y must lie inside it.
Bytes pixelAt(const ImageSurface& s, int x, int y) {
    const std::uint8_t* p = s.pixels + y * s.pitch + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Every file a case needs is written into a fresh directory of its own.
class ImageLoading : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tarnwick-image-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the files go first. A name written several
        // times in one test is listed several times; the later removals fail and their result is
        // ignored.
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    // Writing a name again replaces the earlier content, which the loops below use to put one case
    // after another into the same file. The path is recorded so that TearDown can delete it.
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // An empty vector may have a null data pointer, so nothing is written and the file stays
        // at zero length.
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
        bool firstStoredRowIsTop;
    };
    // Only 0x20 set with 0x10 clear means that the top row is stored first; 0x30 counts as bottom
    // first. The 0x08 bit changes nothing here. The columns are expected in stored order in each
    // case, so 0x10 does not mirror the picture.
    for (const Case c : {Case{0x00, false}, Case{0x10, false}, Case{0x20, true}, Case{0x30, false},
                         Case{0x28, true}, Case{0x08, false}}) {
        SCOPED_TRACE(static_cast<int>(c.descriptor));
        ImageSurface s;
        ASSERT_TRUE(s.loadFile(write("rows.tga", tgaHeader(2, 24, c.descriptor, 2, 2) + R0 + R1).c_str()));
        ASSERT_EQ(s.width, 2);
        ASSERT_EQ(s.height, 2);
        const Bytes& top = c.firstStoredRowIsTop ? R0 : R1;
        const Bytes& bottom = c.firstStoredRowIsTop ? R1 : R0;
        EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{top[0], top[1], top[2], 255}));
        EXPECT_EQ(pixelAt(s, 1, 0), (Bytes{top[3], top[4], top[5], 255}));
        EXPECT_EQ(pixelAt(s, 0, 1), (Bytes{bottom[0], bottom[1], bottom[2], 255}));
        EXPECT_EQ(pixelAt(s, 1, 1), (Bytes{bottom[3], bottom[4], bottom[5], 255}));
    }
}

TEST_F(ImageLoading, TgaDepthsAndGreyType) {
    ImageSurface s;
    ASSERT_TRUE(s.loadFile(write("a.tga", tgaHeader(2, 32, 0x28, 2, 1) + Bytes{1, 2, 3, 4, 5, 6, 7, 0}).c_str()));
    EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{1, 2, 3, 4})) << "stored alpha is kept";
    EXPECT_EQ(pixelAt(s, 1, 0), (Bytes{5, 6, 7, 0}));

    // The descriptor 0x00 means bottom row first, so the first stored byte, 200, ends up at y = 1.
    // One grey byte fills blue, green and red, and alpha becomes 255. The surface is reused, so
    // each load has to replace the previous picture.
    ASSERT_TRUE(s.loadFile(write("g.tga", tgaHeader(2, 8, 0x00, 1, 2) + Bytes{200, 10}).c_str()));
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
        std::size_t skipped;
    };
    // Two entries of 15 bits take 2 bytes each, which with the 5-byte ID makes 5 + 2 * 2 = 9 bytes
    // to skip. In the second case the map type is 0, so the length of 4 entries must be ignored.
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
        // The filler value 0xEE differs from the pixel's bytes, so skipping too few bytes shows up
        // in the comparison below.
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
    // These are unsupported depths, unsupported types, grey with 24 bits, and a zero width or
    // height. At most one pixel is declared and 16 bytes follow the header, so missing data cannot
    // be the reason for a refusal.
    const Case cases[] = {
        {2, 16, 1, 1}, {2, 15, 1, 1}, {2, 0, 1, 1},  {10, 24, 1, 1}, {3, 24, 1, 1},
        {1, 8, 1, 1},  {0, 24, 1, 1}, {11, 8, 1, 1}, {2, 24, 0, 1},  {2, 24, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " depth " << int(c.depth) << " size "
                                        << c.width << " x " << c.height);
        ImageSurface s;
        ASSERT_TRUE(s.create(1, 1));
        std::memset(s.pixels, 0x5A, 4);
        // The pointer shows that the old buffer was not replaced, and the 0x5A pattern shows that
        // it was not written to either.
        std::uint8_t* before = s.pixels;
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
    EXPECT_EQ(pixelAt(s, 1, 0), (Bytes{4, 5, 6, 255}));
    EXPECT_EQ(pixelAt(s, 0, 1), (Bytes{7, 8, 0, 255}));
    EXPECT_EQ(pixelAt(s, 1, 1), (Bytes{0, 0, 0, 255}));
    // Bottom row first: the missing bytes belong to the top row.
    ASSERT_TRUE(s.loadFile(write("b.tga", tgaHeader(2, 24, 0x00, 2, 2) + R0 + Bytes{7}).c_str()));
    EXPECT_EQ(pixelAt(s, 0, 1), (Bytes{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(s, 0, 0), (Bytes{7, 0, 0, 255}));
    // A large picture that holds most of its data loads too.
    ASSERT_TRUE(s.loadFile(write("big.tga", tgaHeader(2, 8, 0x20, 1000, 1000) + Bytes(600000, 9)).c_str()));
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
    // With 500000 of 1000000 bytes as many are missing as are held, so the file loads; one byte
    // less leaves 500001 missing against 499999. The 18 header bytes must not count as held, or
    // that case would pass. 256 x 256 at 8 bits and 128 x 128 at 32 bits both lack exactly 65536
    // bytes, while 256 x 257 lacks 65792. 65535 x 65535 at 32 bits needs 17179344900 bytes, more
    // than 32 bits can express.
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
            EXPECT_EQ(s.pixels, nullptr);
        }
    }
}

// A file that really holds 65535 x 65535 pixels (sparse here, so it costs no
// disk) is still more than any surface may take: it is refused before its
// 4 GiB are read.
TEST_F(ImageLoading, TgaLargerThanAnySurfaceIsRefusedUnread) {
    const std::string path = write("sparse.tga", tgaHeader(2, 8, 0x20, 65535, 65535));
    // Extends the file past its header to the full declared size. The LL suffix keeps the product,
    // 4294836225, out of int, where it would overflow.
    ASSERT_EQ(truncate(path.c_str(), 18 + 65535LL * 65535LL), 0);
    ImageSurface s;
    EXPECT_FALSE(s.loadFile(path.c_str()));
    EXPECT_EQ(s.pixels, nullptr);
}

TEST_F(ImageLoading, UnreadableFilesGiveFalse) {
    ImageSurface s;
    EXPECT_FALSE(s.loadFile(write("empty.tga", {}).c_str()));
    EXPECT_FALSE(s.loadFile(write("empty.jpg", {}).c_str()));
    // The first 10 bytes still include the type, 2, but end before the width, height and depth.
    const Bytes header = tgaHeader(2, 24, 0, 2, 2);
    EXPECT_FALSE(s.loadFile(write("header.tga", Bytes(header.begin(), header.begin() + 10)).c_str()))
        << "a truncated header reads its depth as 0";
    EXPECT_FALSE(s.loadFile((dir_ + "/missing.tga").c_str()));
    EXPECT_FALSE(s.loadFile((dir_ + "/missing.jpg").c_str()));
    // On Linux a directory can be opened for reading and only the read fails, so this is a
    // different failure from a missing file.
    const std::string directory = dir_ + "/folder.jpg";
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    EXPECT_FALSE(s.loadFile(directory.c_str()));
    // The directory is not in files_, and left in place it would keep TearDown from removing dir_.
    rmdir(directory.c_str());
    EXPECT_FALSE(s.loadFile(nullptr));
}

TEST_F(ImageLoading, NameChoosesTheReader) {
    // The same valid TGA bytes are used under three names, so only the name can make the results
    // differ.
    const Bytes tga = tgaHeader(2, 24, 0x20, 1, 1) + Bytes{1, 2, 3};
    ImageSurface s;
    EXPECT_TRUE(s.loadFile(write("upper.TGA", tga).c_str()));
    EXPECT_TRUE(s.loadFile(write("inside.tga.jpg", tga).c_str())) << "the form may stand anywhere in the name";
    EXPECT_FALSE(s.loadFile(write("mixed.Tga", tga).c_str())) << "goes to the picture decoder";
}

// The count includes the "." and ".." entries and the descriptor that opendir itself holds. That
// surplus is the same on each call, so only a comparison of two counts means anything. Returns -1
// if the directory cannot be opened.
int openDescriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int count = 0;
    while (readdir(d)) ++count;
    closedir(d);
    return count;
}

// ---- JPEG ----

struct Rgb {
    std::uint8_t r, g, b;
};

// A picture of four flat quadrants, encoded here with TurboJPEG.
Bytes encodeQuadrants(int width, int height, Rgb topLeft, Rgb topRight, Rgb bottomLeft, Rgb bottomRight) {
    // The cast makes the product size_t from the first multiplication on, so it is not computed in
    // int.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = y < height / 2 ? (x < width / 2 ? topLeft : topRight)
                                         : (x < width / 2 ? bottomLeft : bottomRight);
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means tightly packed rows, and the null output pointer lets TurboJPEG allocate
    // the buffer, which tjFree releases below. Without chroma subsampling and at quality 95 the
    // flat colours stay close to their input. A failed encode returns an empty vector, which the
    // callers check for.
    const int result = tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0);
    Bytes out;
    if (result == 0) out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

// Compares the surface's blue-first bytes with a red-first colour, hence the crossed indices. JPEG
// is lossy, so each colour may be off by up to 6, but alpha must be exactly 255.
void expectNear(const Bytes& bgra, Rgb c) {
    ASSERT_EQ(bgra.size(), 4u);
    EXPECT_NEAR(bgra[0], c.b, 6);
    EXPECT_NEAR(bgra[1], c.g, 6);
    EXPECT_NEAR(bgra[2], c.r, 6);
    EXPECT_EQ(bgra[3], 255);
}

const Rgb RED{220, 30, 30}, GREEN{30, 200, 40}, BLUE{20, 40, 210}, YELLOW{240, 220, 20};

TEST_F(ImageLoading, JpegComesBackUprightInBgra) {
    const Bytes jpeg = encodeQuadrants(48, 32, RED, GREEN, BLUE, YELLOW);
    ASSERT_FALSE(jpeg.empty());
    ImageSurface s;
    ASSERT_TRUE(s.loadFile(write("picture.jpg", jpeg).c_str()));
    ASSERT_EQ(s.width, 48);
    ASSERT_EQ(s.height, 32);
    // Four bytes for each of 48 pixels.
    EXPECT_EQ(s.pitch, 192);
    EXPECT_EQ(s.previousObject, nullptr) << "the bitmap is deselected again";
    // The four colours differ, so a flipped, mirrored or channel-swapped picture fails at least
    // one of these checks. The points lie away from the quadrant borders at x = 24 and y = 16.
    expectNear(pixelAt(s, 4, 4), RED);
    expectNear(pixelAt(s, 43, 4), GREEN);
    expectNear(pixelAt(s, 4, 27), BLUE);
    expectNear(pixelAt(s, 43, 27), YELLOW);
    // Names without a TGA form go to the decoder whatever they end in.
    EXPECT_TRUE(s.loadFile(write("picture.Tga", jpeg).c_str()));
}

TEST_F(ImageLoading, DamagedJpegGivesFalse) {
    const Bytes jpeg = encodeQuadrants(64, 64, RED, GREEN, BLUE, YELLOW);
    // Makes sure that cutting 40 bytes off the end, below, stays well inside the data.
    ASSERT_GT(jpeg.size(), 200u);
    Bytes badFrame = jpeg;
    // Find the frame header (FF C0) and give the picture a width of 0.
    for (std::size_t i = 2; i + 9 < badFrame.size(); ++i) {
        if (badFrame[i] == 0xFF && badFrame[i + 1] == 0xC0) {
            // The marker is followed by two length bytes, one precision byte and two height bytes,
            // which puts the width at offsets 7 and 8.
            badFrame[i + 7] = 0;
            badFrame[i + 8] = 0;
            break;
        }
    }
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"start marker then noise", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x13, 0x37, 1, 2, 3, 4, 5}},
        {"zero-width frame", badFrame},
        {"truncated to half", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"cut before the end marker", Bytes(jpeg.begin(), jpeg.end() - 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSurface s;
        EXPECT_FALSE(s.loadFile(write("damaged.jpg", c.bytes).c_str()));
    }
}

// The smallest arithmetic-coded grey JPEG: tables, frame, one scan of two
// zero bytes. The decoder reads the missing data as zeros and reports
// nothing, so the frame alone decides the picture's size.
Bytes arithmeticJpeg(std::uint16_t width, std::uint16_t height) {
    // The table segment's length, 0x43, is 67: two length bytes, one table number and the 64
    // entries appended next. The whole file comes to 98 bytes whatever size it declares. In the
    // frame the height stands before the width, each high byte first, so a width of 2049 becomes
    // 08 01.
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    b.insert(b.end(), 64, 1);
    b = b + Bytes{0xFF, 0xC9, 0x00, 0x0B, 0x08, std::uint8_t(height >> 8), std::uint8_t(height & 0xFF),
                  std::uint8_t(width >> 8), std::uint8_t(width & 0xFF), 0x01, 0x01, 0x11, 0x00};
    return b + Bytes{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xFF, 0xD9};
}

Bytes flatGreyProgressiveJpeg(int width, int height) {
    // A uniform 128 is JPEG's mid level, so the blocks hold no detail and the picture compresses
    // about as far as it can.
    const std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height, 128);
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    Bytes out;
    if (tjCompress2(encoder, grey.data(), width, 0, height, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 90,
                    TJFLAG_PROGRESSIVE) == 0) {
        out.assign(jpeg, jpeg + size);
    }
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

// A picture above 2048 x 2048 pixels must be backed by its file at no more
// than 512 pixels a byte, the most any Huffman-coded picture can reach; so a
// hundred bytes cannot make a gigabyte's surface.
TEST_F(ImageLoading, LargePictureMustBeBackedByItsFile) {
    struct Case {
        const char* what;
        Bytes jpeg;
        int width, height;
        bool loads;
    };
    // 2048 x 2048 is still exempt and loads from 98 bytes. 2049 x 2048 is 4196352 pixels, which
    // calls for 8196 bytes at 512 pixels a byte, so it is refused. The 2304 x 2048 picture needs
    // 9216 bytes and must pass, which shows that the limit leaves room for a real, strongly
    // compressed file.
    const Case cases[] = {
        {"small, data missing", arithmeticJpeg(64, 64), 64, 64, true},
        {"2048 x 2048, data missing", arithmeticJpeg(2048, 2048), 2048, 2048, true},
        {"2049 x 2048, data missing", arithmeticJpeg(2049, 2048), 0, 0, false},
        {"16000 x 16000, data missing", arithmeticJpeg(16000, 16000), 0, 0, false},
        {"a whole flat grey progressive picture", flatGreyProgressiveJpeg(2304, 2048), 2304, 2048, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.jpeg.size(), 90u);
        ImageSurface s;
        EXPECT_EQ(s.loadFile(write("large.jpg", c.jpeg).c_str()), c.loads);
        // A refused load must leave the new surface at 0 x 0, the size those cases list.
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

// Every way a load can end, the successful ones included, closes the file
// it opened; leaked buffers and decoder handles are caught by the sanitizer
// builds of this test.
TEST_F(ImageLoading, NoLoadLeavesAFileOpen) {
    const Bytes jpeg = encodeQuadrants(16, 16, RED, GREEN, BLUE, YELLOW);
    ASSERT_FALSE(jpeg.empty());
    const std::string sparse = write("sparse.tga", tgaHeader(2, 8, 0x20, 65535, 65535));
    ASSERT_EQ(truncate(sparse.c_str(), 18 + 65535LL * 65535LL), 0);
    const std::string folder = dir_ + "/folder.tga";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A blocking open of a pipe without a writer would wait for ever, so this case also requires
    // that the load returns at all.
    const std::string fifo = dir_ + "/pipe.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    files_.push_back(fifo);
    struct Case {
        std::string path;
        bool loads;
    };
    const Case cases[] = {
        {write("ok.tga", tgaHeader(2, 24, 0x00, 2, 2) + R0 + R1), true},
        {write("short.tga", tgaHeader(2, 24, 0x20, 2, 2) + R0), true},
        {write("type.tga", tgaHeader(10, 24, 0, 2, 2) + R0 + R1), false},
        {write("unbacked.tga", tgaHeader(2, 32, 0, 4000, 4000) + R0), false},
        {sparse, false},
        {write("header.tga", Bytes(7, 0)), false},
        {write("empty.tga", {}), false},
        {write("ok.jpg", jpeg), true},
        {write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)), false},
        {write("noise.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 1, 2}), false},
        {write("empty.jpg", {}), false},
        {folder, false},
        {fifo, false},
    };
    // Taken after the case files have been written and closed, so the setup does not disturb the
    // baseline.
    const int before = openDescriptors();
    ASSERT_GT(before, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each round uses a new surface that is gone before the count is taken. A load that leaves
        // one descriptor open therefore raises the count by three.
        for (int round = 0; round < 3; ++round) {
            ImageSurface s;
            EXPECT_EQ(s.loadFile(c.path.c_str()), c.loads);
        }
        EXPECT_EQ(openDescriptors(), before);
    }
    rmdir(folder.c_str());
}

}  // namespace
