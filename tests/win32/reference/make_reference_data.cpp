// Prints the Linux program's results that the Windows tests compare against:
// the FreeType rasteriser's metrics, widths and ink boxes for the atlas font,
// the libjpeg-turbo decoding of the three assets, a small odd-sized JPEG with
// its decoding, and a small JPEG with restart markers. Built on Linux only;
// `cmake --build build --target reference_data` runs it and writes
// tests/win32/reference_data.h.

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/FontRasterizer.h"

namespace {

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

bool decodeBgra(const std::vector<std::uint8_t>& jpeg, int& width, int& height, std::vector<std::uint8_t>& bgra) {
    tjhandle handle = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    bool ok = tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) == 0;
    if (ok) {
        bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
        ok = tjDecompress2(handle, jpeg.data(), jpeg.size(), bgra.data(), width, width * 4, height, TJPF_BGRA, 0) == 0;
    }
    tjDestroy(handle);
    return ok;
}

void printFont() {
    LogFont logFont;
    logFont.lfHeight = -13;  // 10 points at 96 pixels per inch
    logFont.lfWeight = FW_BOLD;
    logFont.lfOutPrecision = OUT_STROKE_PRECIS;
    logFont.lfClipPrecision = CLIP_STROKE_PRECIS;
    logFont.lfQuality = CLEARTYPE_QUALITY;
    std::strcpy(logFont.lfFaceName, "Arial");
    auto font = FontRasterizer::create(logFont);
    if (!font) return;
    const TextMetrics& m = font->textMetrics();
    std::printf("// %s\n", font->fileName());
    std::printf("constexpr TextMetrics FREETYPE_METRICS = {%d, %d, %d, %d, %d};\n", m.tmHeight, m.tmAscent,
                m.tmDescent, m.tmInternalLeading, m.tmExternalLeading);
    std::printf("constexpr std::int32_t FREETYPE_WIDTHS[95] = {");
    for (int c = 32; c < 127; ++c)
        std::printf("%s%s%d", c == 32 ? "" : ",", (c - 32) % 19 ? " " : "\n    ", font->charWidth(static_cast<unsigned char>(c)));
    std::printf("};\n");
    std::printf("constexpr InkBox FREETYPE_INK[95] = {\n");
    for (int c = 32; c < 127; ++c) {
        Bitmap bitmap;
        bitmap.width = bitmap.height = 64;
        bitmap.pitch = 256;
        bitmap.bits.reset(new std::uint8_t[64 * 256]());
        DrawingContext dc;
        dc.selectObject(&bitmap);
        dc.setTextColor(255, 255, 255);
        font->drawChar(dc, 20, 20, static_cast<unsigned char>(c));
        int left = 64, right = 0, top = 64, bottom = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (bitmap.bits[y * 256 + x * 4 + 1]) {
                    if (x < left) left = x;
                    if (x + 1 > right) right = x + 1;
                    if (y < top) top = y;
                    if (y + 1 > bottom) bottom = y + 1;
                }
        if (left >= right) left = right = top = bottom = 20;
        std::printf("    {%d, %d, %d, %d},  // %d '%s%c'\n", left - 20, right - 20, top - 20, bottom - 20, c,
                    c == '\\' || c == '\'' ? "\\" : "", c);
    }
    std::printf("};\n");
}

void printAssets(const std::string& dir) {
    for (const char* name : {"ball_color_map.jpg", "floor_color_map.jpg", "floor_light_map.jpg"}) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
        if (!f) continue;
        std::vector<std::uint8_t> jpeg;
        for (int c; (c = std::fgetc(f)) != EOF;) jpeg.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        int width = 0, height = 0;
        std::vector<std::uint8_t> bgra;
        if (!decodeBgra(jpeg, width, height, bgra)) continue;
        std::printf("    {\"%s\", %d, %d, 0x%016llxull},\n", name, width, height,
                    static_cast<unsigned long long>(fnv1a(bgra.data(), bgra.size())));
    }
}

void printBytes(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::printf("const std::uint8_t %s[%zu] = {", name, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        std::printf("%s%s0x%02x", i ? "," : "", i % 16 ? " " : "\n    ", bytes[i]);
    std::printf("};\n");
}

// 45 x 27, four flat quadrants (red, green / blue, yellow), 4:4:4 like the assets.
void printQuadrants() {
    std::printf("// A 45 x 27 JPEG, 4:4:4, of four flat quadrants: red (220, 30, 30) and green\n"
                "// (30, 200, 40) above, blue (20, 40, 210) and yellow (240, 220, 20) below the\n"
                "// middle row 13; and the FNV-1a of its BGRA decoding.\n");
    const int width = 45, height = 27;
    std::vector<std::uint8_t> rgb(width * height * 3);
    const std::uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {240, 220, 20}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&rgb[(y * width + x) * 3], colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)], 3);
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
    std::vector<std::uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(encoder);
    int w = 0, h = 0;
    std::vector<std::uint8_t> bgra;
    decodeBgra(jpeg, w, h, bgra);
    std::printf("constexpr std::uint64_t QUADRANTS_FNV = 0x%016llxull;\n",
                static_cast<unsigned long long>(fnv1a(bgra.data(), bgra.size())));
    printBytes("QUADRANTS_JPEG", jpeg);
}

// 40 x 24, 4:2:0, a restart marker after every MCU (16 x 16), written with
// libjpeg itself since TurboJPEG sets no restart interval.
void printRestartPicture() {
    const int width = 40, height = 24;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    info.restart_interval = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(width * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x * 6);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 10);
            row[x * 3 + 2] = static_cast<std::uint8_t>(((x / 8 + y / 8) & 1) * 200);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> jpeg(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    std::printf("\n// A 40 x 24 JPEG, 4:2:0, with a restart marker after every 16 x 16 MCU.\n");
    printBytes("RESTARTS_JPEG", jpeg);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("#pragma once\n"
                "// What the Linux program makes of the atlas font and the pictures, written by\n"
                "// tests/win32/reference/make_reference_data.cpp; do not edit by hand.\n\n"
                "#include <cstdint>\n\n"
                "#include \"platform/FontRasterizer.h\"\n\n"
                "namespace reference {\n\n"
                "// Ink of one character drawn with its origin at x and its cell top at y:\n"
                "// columns [left, right) and rows [top, bottom) relative to (x, y).\n"
                "struct InkBox {\n    int left, right, top, bottom;\n};\n\n"
                "struct AssetDecoding {\n    const char* name;\n    std::int32_t width, height;\n"
                "    std::uint64_t bgraFnv1a;  // FNV-1a of the BGRA bytes, rows top-down\n};\n\n"
                "// Arial, bold, 13 pixels (10 points at 96 pixels per inch), FreeType.\n");
    printFont();
    std::printf("constexpr AssetDecoding ASSETS[] = {\n");
    printAssets(argc > 1 ? argv[1] : "assets");
    std::printf("};\n");
    printQuadrants();
    printRestartPicture();
    std::printf("\n}  // namespace reference\n");
}
