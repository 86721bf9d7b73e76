// The OLE picture decoder and the Win32 file reader: the three assets decode
// byte for byte as libjpeg-turbo decodes them on Linux (reference_data.h),
// pictures come back upright and reduced to fit, damaged and foreign files
// and file-system oddities are refused, and the texture made from an asset
// in a real WGL context holds the picture bottom row first.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "image/ImageSurface.h"
#include "image/TextureLoader.h"
#include "platform/InputFile.h"
#include "platform/PictureDecoder.h"
#include "tests/win32/reference_data.h"
#include "tests/win32/wgl_test_context.h"

#include <psapi.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The assets folder as the build names it; a POSIX path (a cross build)
// is reached under Wine through drive Z:.
std::string assetPath(const char* name) {
    std::string dir = TARNWICK_ASSETS_DIR;
    if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;
    return dir + "/" + name;
}

Bytes readAll(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Bytes& ballJpeg() {
    static const Bytes bytes = readAll(assetPath("ball_color_map.jpg"));
    return bytes;
}

// A picture target that keeps what it is handed, or refuses it.
class PixelTarget final : public platform::PictureTarget {
public:
    explicit PixelTarget(bool accept = true) : accept_(accept) {}
    std::uint8_t* beginPicture(std::int32_t w, std::int32_t h, std::int32_t& pitch) override {
        width = w;
        height = h;
        if (!accept_) return nullptr;
        pitch = w * 4;
        pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
        return pixels.data();
    }
    const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }

    std::int32_t width = 0;
    std::int32_t height = 0;
    Bytes pixels;

private:
    bool accept_;
};

// Every file a case needs is written into a fresh folder of its own.
class OlePicture : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("tarnwick-ole-") + test->name());
        fs::remove_all(dir_);
        ASSERT_TRUE(fs::create_directories(dir_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The UTF-8 path of a new file holding the bytes.
    std::string write(const std::string& utf8Name, const Bytes& bytes) {
        const fs::path path = dir_ / fs::u8path(utf8Name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        return path.u8string();
    }
    fs::path dir_;
};

// Runs first in this file, while the process's peak memory is still low: a
// file over the limit (256 MiB here, held sparse, so it costs no disk) is
// refused before anything is read into memory.
TEST_F(OlePicture, FileOverTheLimitIsRefusedUnread) {
    const std::string path = write("huge.jpg", ballJpeg());
    fs::resize_file(fs::u8path(path), (std::uintmax_t{256} << 20) + 1);
    PROCESS_MEMORY_COUNTERS before{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
    PixelTarget target;
    EXPECT_FALSE(platform::decodePicture(path.c_str(), 8192, target));
    PROCESS_MEMORY_COUNTERS after{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    EXPECT_LT(after.PeakWorkingSetSize - before.PeakWorkingSetSize, SIZE_T{32} << 20);
    EXPECT_EQ(target.width, 0) << "nothing was decoded";
}

TEST_F(OlePicture, AssetsDecodeByteForByteLikeLibjpegTurbo) {
    for (const reference::AssetDecoding& asset : reference::ASSETS) {
        SCOPED_TRACE(asset.name);
        ImageSurface surface;
        ASSERT_TRUE(surface.loadFile(assetPath(asset.name).c_str()));
        ASSERT_EQ(surface.width, asset.width);
        ASSERT_EQ(surface.height, asset.height);
        ASSERT_EQ(surface.pitch, asset.width * 4);
        EXPECT_EQ(surface.previousObject, nullptr) << "the bitmap is deselected again";
        EXPECT_EQ(fnv1a(surface.pixels, static_cast<std::size_t>(surface.pitch) * surface.height), asset.bgraFnv1a);
    }
}

// The 45 x 27 quadrants picture at its own size and reduced: the size is the
// picture's divided by 2, 4 or 8 and rounded up, the smallest step that
// fits (8 when none does), and the picture stays upright and whole.
TEST_F(OlePicture, PictureComesBackUprightAndReducedToFit) {
    const std::string path = write(
        "quadrants.jpg", Bytes(std::begin(reference::QUADRANTS_JPEG), std::end(reference::QUADRANTS_JPEG)));
    struct Case {
        std::int32_t maxSide, width, height;
    };
    const Case cases[] = {{8192, 45, 27}, {45, 45, 27}, {44, 23, 14}, {23, 23, 14},
                          {22, 12, 7},    {11, 6, 4},   {1, 6, 4}};
    struct Quadrant {
        double x, y;  // the quadrant's centre, as a fraction of the picture
        std::uint8_t blue, green, red;
    };
    const Quadrant quadrants[] = {
        {0.25, 0.25, 30, 30, 220}, {0.75, 0.25, 40, 200, 30}, {0.25, 0.75, 210, 40, 20}, {0.75, 0.75, 20, 220, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "largest side " << c.maxSide);
        PixelTarget target;
        ASSERT_TRUE(platform::decodePicture(path.c_str(), c.maxSide, target));
        ASSERT_EQ(target.width, c.width);
        ASSERT_EQ(target.height, c.height);
        if (c.width == 45) {
            EXPECT_EQ(fnv1a(target.pixels.data(), target.pixels.size()), reference::QUADRANTS_FNV);
        }
        for (const Quadrant& q : quadrants) {
            const std::uint8_t* p = target.at(static_cast<int>(q.x * c.width), static_cast<int>(q.y * c.height));
            // Flat colours survive the reduction; the tolerance covers
            // chroma subsampling and the averaging across the middle edges.
            EXPECT_NEAR(p[0], q.blue, 40);
            EXPECT_NEAR(p[1], q.green, 40);
            EXPECT_NEAR(p[2], q.red, 40);
            EXPECT_EQ(p[3], 255);
        }
    }
    PixelTarget refusing(false);
    EXPECT_FALSE(platform::decodePicture(path.c_str(), 8192, refusing)) << "the target may refuse the size";
    EXPECT_EQ(refusing.width, 45);
}

// A 2 x 2, 24-bit Windows bitmap, stored bottom row first: blue and white
// on top, red and green below.
Bytes bitmapFile() {
    Bytes b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
               40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
               0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// A 1 x 1 GIF of one white pixel.
Bytes gifFile() {
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0,
            ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
}

// A 2 x 2, 32-bit icon, opaque: blue and cyan on top, red and green below.
Bytes iconFile() {
    Bytes b = {0, 0, 1, 0, 1, 0,                                       // directory: one icon
               2, 2, 0, 0, 1, 0, 32, 0, 40 + 16 + 8, 0, 0, 0, 22, 0, 0, 0,  // its entry
               40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0,        // colour and mask: twice the height
               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes colours = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 0, 255};  // bottom row first
    const Bytes mask(8, 0);
    b.insert(b.end(), colours.begin(), colours.end());
    b.insert(b.end(), mask.begin(), mask.end());
    return b;
}

// A placeable Windows metafile, 20 x 20 units at 96 per inch: red in the top
// half, blue in the bottom half. Recorded by GDI, with the 22-byte header
// that placeable metafile files begin with.
Bytes metafileFile() {
    HDC recorder = CreateMetaFileA(nullptr);
    if (!recorder) return {};
    // Its own window, as metafile files set it: 20 x 20 units from (0, 0).
    SetWindowOrgEx(recorder, 0, 0, nullptr);
    SetWindowExtEx(recorder, 20, 20, nullptr);
    const RECT top = {0, 0, 20, 10};
    const RECT bottom = {0, 10, 20, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(recorder, &top, red);
    FillRect(recorder, &bottom, blue);
    HMETAFILE metafile = CloseMetaFile(recorder);
    DeleteObject(red);
    DeleteObject(blue);
    if (!metafile) return {};
    Bytes records(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(records.size()), records.data());
    DeleteMetaFile(metafile);
    std::uint16_t header[11] = {0xCDD7, 0x9AC6, 0, 0, 0, 20, 20, 96, 0, 0, 0};
    for (int i = 0; i < 10; ++i) header[10] ^= header[i];
    Bytes b(reinterpret_cast<const std::uint8_t*>(header), reinterpret_cast<const std::uint8_t*>(header) + 22);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

Bytes cutWithEndMarker(const Bytes& jpeg, std::size_t keep) {
    Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(keep));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
}

Bytes firstBytes(const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes restartsJpeg() { return Bytes(std::begin(reference::RESTARTS_JPEG), std::end(reference::RESTARTS_JPEG)); }

// The offset of the first marker of a kind.
std::size_t findMarker(const Bytes& jpeg, std::uint8_t marker) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
    return jpeg.size();
}

TEST_F(OlePicture, DamagedAndForeignFilesAreRefused) {
    const Bytes& jpeg = ballJpeg();
    ASSERT_GT(jpeg.size(), 1000u);
    const Bytes restarts = restartsJpeg();
    Bytes zeroWidth = jpeg;
    for (std::size_t i = 2; i + 9 < zeroWidth.size(); ++i) {
        if (zeroWidth[i] == 0xFF && zeroWidth[i + 1] == 0xC0) {
            zeroWidth[i + 7] = 0;
            zeroWidth[i + 8] = 0;
            break;
        }
    }
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a picture", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"start marker then noise", {0xFF, 0xD8, 0xFF, 0xE0, 0x13, 0x37, 1, 2, 3, 4, 5}},
        {"zero-width frame", zeroWidth},
        {"truncated to half", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2))},
        {"cut before the end marker", Bytes(jpeg.begin(), jpeg.end() - 40)},
        // The decoder would take the early end marker for the end of the
        // data and show the rest as zeros.
        {"cut, with an end marker", cutWithEndMarker(jpeg, jpeg.size() * 2 / 3)},
        {"the last bytes of data cut, with an end marker", cutWithEndMarker(jpeg, jpeg.size() - 12)},
        {"a frame and no scan", cutWithEndMarker(jpeg, findMarker(jpeg, 0xDA))},
        {"restart markers, cut with an end marker", cutWithEndMarker(restarts, restarts.size() / 2)},
        // Other kinds are OLE's to judge: it refuses a GIF without its image.
        {"a GIF without its image", firstBytes(gifFile(), 19)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSurface surface;
        EXPECT_FALSE(surface.loadFile(write("damaged.jpg", c.bytes).c_str()));
    }
}

// Every file whose name is not a TGA's goes to OLE, which decodes more
// than JPEG: under a .jpg name a bitmap, a GIF, an icon and a metafile load,
// upright, each with its own size and colours.
TEST_F(OlePicture, OtherPictureKindsUnderAJpegNameLoadUpright) {
    using Pixel = std::array<std::uint8_t, 3>;  // blue, green, red
    const Pixel blue = {255, 0, 0}, cyan = {255, 255, 0}, red = {0, 0, 255}, green = {0, 255, 0};
    struct Sample {
        int x, y;
        Pixel colour;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::int32_t width, height;
        std::vector<Sample> samples;
    };
    const Bytes metafile = metafileFile();
    ASSERT_FALSE(metafile.empty()) << "GDI recorded no metafile";
    const Case cases[] = {
        {"bitmap", bitmapFile(), 2, 2, {{0, 0, blue}, {1, 0, {255, 255, 255}}, {0, 1, red}, {1, 1, green}}},
        {"icon", iconFile(), 2, 2, {{0, 0, blue}, {1, 0, cyan}, {0, 1, red}, {1, 1, green}}},
        {"GIF", gifFile(), 1, 1, {{0, 0, {255, 255, 255}}}},
        {"metafile", metafile, 20, 20, {{10, 2, red}, {10, 17, blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixelTarget target;
        ASSERT_TRUE(platform::decodePicture(write("picture.jpg", c.bytes).c_str(), 8192, target));
        ASSERT_EQ(target.width, c.width);
        ASSERT_EQ(target.height, c.height);
        for (const Sample& sample : c.samples) {
            SCOPED_TRACE(testing::Message() << "pixel " << sample.x << ", " << sample.y);
            const std::uint8_t* p = target.at(sample.x, sample.y);
            EXPECT_EQ((Pixel{p[0], p[1], p[2]}), sample.colour);
            EXPECT_EQ(p[3], 255);
        }
    }
}

// Only regular files are read, and opening never waits: a named pipe with a
// server waiting for its client would block the first read for ever.
TEST_F(OlePicture, OnlyRegularFilesAreRead) {
    const std::string pipeName = "\\\\.\\pipe\\tarnwick-test-picture-" + std::to_string(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                           4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const fs::path folder = dir_ / "folder.jpg";
    fs::create_directory(folder);
    for (const std::string& path : {(dir_ / "missing.jpg").u8string(), folder.u8string(), std::string("NUL"),
                                    pipeName, std::string()}) {
        SCOPED_TRACE(path);
        platform::InputFile file;
        EXPECT_FALSE(file.open(path.c_str()));
        PixelTarget target;
        EXPECT_FALSE(platform::decodePicture(path.c_str(), 8192, target));
    }
    CloseHandle(server);
}

// What does load: a name outside ASCII (UTF-8, as every name the program
// is given), a picture followed by padding, one whose data is complete but
// whose end marker is missing, one with stray bytes between two segments,
// one with restart markers; a TGA read at its offsets.
TEST_F(OlePicture, UnusualButSoundFilesLoad) {
    const Bytes& jpeg = ballJpeg();
    Bytes padded = jpeg;
    padded.resize(jpeg.size() + (1u << 20), 0);
    const Bytes noEndMarker(jpeg.begin(), jpeg.end() - 2);
    Bytes strayBytes = jpeg;
    const std::size_t tables = findMarker(jpeg, 0xC4);
    ASSERT_LT(tables, jpeg.size());
    strayBytes.insert(strayBytes.begin() + static_cast<std::ptrdiff_t>(tables), 16, 0x5A);
    const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x00,  // bottom row first
                       1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const std::string& path : {write(u8"Kugel-\u00DF-\u6F22.jpg", jpeg), write("padded.jpg", padded),
                                    write("no-end-marker.jpg", noEndMarker), write("stray-bytes.jpg", strayBytes)}) {
        SCOPED_TRACE(path);
        ImageSurface surface;
        ASSERT_TRUE(surface.loadFile(path.c_str()));
        EXPECT_EQ(fnv1a(surface.pixels, static_cast<std::size_t>(surface.pitch) * surface.height),
                  reference::ASSETS[0].bgraFnv1a);
    }
    ImageSurface surface;
    ASSERT_TRUE(surface.loadFile(write("restarts.jpg", restartsJpeg()).c_str()));
    EXPECT_EQ(surface.width, 40);
    EXPECT_EQ(surface.height, 24);
    ASSERT_TRUE(surface.loadFile(write(u8"\u00E9cran.tga", tga).c_str()));
    const std::uint8_t* top = surface.pixels;
    EXPECT_EQ(Bytes(top, top + 8), (Bytes{7, 8, 9, 255, 10, 11, 12, 255}));

    platform::InputFile file;
    ASSERT_TRUE(file.open(write("bytes.bin", Bytes{10, 11, 12, 13, 14}).c_str()));
    EXPECT_EQ(file.size(), 5u);
    std::uint8_t read[8] = {};
    EXPECT_EQ(file.readAt(3, read, sizeof read), 2u) << "a read past the end stops there";
    EXPECT_EQ(read[0], 13);
    EXPECT_EQ(read[1], 14);
    EXPECT_EQ(file.readAt(9, read, 1), 0u);
}

// The texture made from an asset: level 0 holds the decoded picture bottom
// row first, with the full mipmap chain.
TEST_F(OlePicture, TextureHoldsThePictureBottomRowFirst) {
    WglTestContext context;
    ASSERT_TRUE(context.current()) << "no WGL context (Wine needs a display)";
    g_app.maxAnisotropy = 1;
    ImageSurface surface;
    const std::string path = assetPath(reference::ASSETS[0].name);
    ASSERT_TRUE(surface.loadFile(path.c_str()));

    GLuint texture = loadTexture(path.c_str());
    ASSERT_NE(texture, 0u);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_EQ(width, surface.width);
    ASSERT_EQ(height, surface.height);
    GLint last = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH, &last);
    EXPECT_EQ(last, 1) << "256 x 256 has levels down to 1 x 1";

    Bytes texels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texels.data());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    const std::uint8_t* pictureBottom = surface.pixels + static_cast<std::size_t>(height - 1) * surface.pitch;
    EXPECT_EQ(Bytes(texels.begin(), texels.begin() + static_cast<std::ptrdiff_t>(row)),
              Bytes(pictureBottom, pictureBottom + row));
    EXPECT_EQ(Bytes(texels.end() - static_cast<std::ptrdiff_t>(row), texels.end()), Bytes(surface.pixels, surface.pixels + row));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}

}  // namespace
