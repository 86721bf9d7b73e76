#pragma once
// JPEG files for the tests, made with libjpeg's compression API: any colour
// space, sampling factors, arithmetic or Huffman coding, progressive or not.
// Plus the byte surgery that damages them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct JpegRecipe {
    int width = 16;
    int height = 16;
    // What the pixel function writes: JCS_RGB (3 bytes), JCS_GRAYSCALE (1)
    // or JCS_CMYK (4, inks as stored in the file).
    J_COLOR_SPACE input = JCS_RGB;
    // The file's colour space; JCS_UNKNOWN keeps libjpeg's default for the input.
    J_COLOR_SPACE stored = JCS_UNKNOWN;
    bool adobeMarker = true;  // only read for CMYK and YCCK
    // Sampling factors (h, v) of the first three components; 0: libjpeg's default.
    int sampling[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    bool arithmetic = false;
    bool progressive = false;
    unsigned restartRows = 0;
    int quality = 92;
};

inline int componentsOf(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// The pixel function fills one pixel's bytes in the input colour space.
inline Bytes encodeJpeg(const JpegRecipe& recipe, const std::function<void(int x, int y, std::uint8_t* px)>& pixel) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    const int components = componentsOf(recipe.input);
    c.image_width = static_cast<JDIMENSION>(recipe.width);
    c.image_height = static_cast<JDIMENSION>(recipe.height);
    c.input_components = components;
    c.in_color_space = recipe.input;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, recipe.quality, TRUE);
    if (recipe.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, recipe.stored);
    if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) c.write_Adobe_marker = recipe.adobeMarker;
    for (int i = 0; i < 3 && i < c.num_components; ++i) {
        if (recipe.sampling[i][0]) {
            c.comp_info[i].h_samp_factor = recipe.sampling[i][0];
            c.comp_info[i].v_samp_factor = recipe.sampling[i][1];
        }
    }
    c.arith_code = recipe.arithmetic ? TRUE : FALSE;
    c.restart_in_rows = static_cast<int>(recipe.restartRows);
    if (recipe.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(recipe.width) * components);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < recipe.width; ++x) pixel(x, static_cast<int>(c.next_scanline), &row[x * components]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// The offset of the first marker FF <code> at or after `from`; size() if none.
inline std::size_t findMarker(const Bytes& b, std::uint8_t code, std::size_t from = 2) {
    for (std::size_t i = from; i + 1 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == code) return i;
    }
    return b.size();
}

// The offset of the first entropy-coded byte of the first scan.
inline std::size_t scanDataStart(const Bytes& b) {
    const std::size_t sos = findMarker(b, 0xDA);
    if (sos + 4 > b.size()) return b.size();
    return sos + 2 + ((std::size_t{b[sos + 2]} << 8) | b[sos + 3]);
}

inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

const Bytes EOI = {0xFF, 0xD9};

// Pixel functions.
inline std::function<void(int, int, std::uint8_t*)> flat(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return [=](int, int, std::uint8_t* p) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
}

// Texture with detail everywhere: what a cut-off stream cannot continue.
inline void busy(int x, int y, std::uint8_t* p) {
    const unsigned h = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
    p[0] = static_cast<std::uint8_t>((x * 3 + (h >> 28)) & 0xFF);
    p[1] = static_cast<std::uint8_t>((y * 5 + (h >> 24)) & 0xFF);
    p[2] = static_cast<std::uint8_t>(((x ^ y) + (h >> 20)) & 0xFF);
}

inline void gradient(int x, int y, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(60 + x / 32);
    p[1] = static_cast<std::uint8_t>(90 + y / 40);
    p[2] = 140;
}

}  // namespace fixtures
