// Writes the picture files a user may drop in place of a texture, valid and
// damaged, into a folder, one file per case, for bench/picture_cases.sh to
// try on the real program:
//
//   picture_cases FOLDER
//
// Names start with "ok_" (must load and show) or "bad_" (must be refused
// with the error box). The cases that are no regular file (folder, FIFO,
// device) and the other formats under a .jpg name are made by the script.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/jpeg_fixtures.h"

using fixtures::Bytes;
using fixtures::cat;
using fixtures::EOI;
using fixtures::encodeJpeg;
using fixtures::JpegRecipe;
using fixtures::slice;

namespace {

std::string g_folder;

bool put(const std::string& name, const Bytes& bytes) {
    const std::string path = g_folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

JpegRecipe square(int side) {
    JpegRecipe recipe;
    recipe.width = recipe.height = side;
    return recipe;
}

// Coloured bands with a weave: a picture one sees is shown right.
void picture(int x, int y, std::uint8_t* p) {
    const int weave = ((x >> 4) ^ (y >> 4)) & 1 ? 20 : 0;
    p[0] = static_cast<std::uint8_t>(x * 7 / 32 + weave);
    p[1] = static_cast<std::uint8_t>(y * 7 / 32 + weave);
    p[2] = static_cast<std::uint8_t>(160 - weave);
}

void inks(int x, int y, std::uint8_t* p) {  // Adobe CMYK: inverted inks, no black
    picture(x, y, p);
    p[3] = 255;
}

// 9 comment segments of 65533 bytes (590 KB) after the start marker.
Bytes withComments(const Bytes& jpeg) {
    Bytes out = slice(jpeg, 0, 2);
    for (int i = 0; i < 9; ++i) {
        out = cat(out, Bytes{0xFF, 0xFE, 0xFF, 0xFF});
        out.resize(out.size() + 65533, 'c');
    }
    return cat(out, slice(jpeg, 2, jpeg.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_cases FOLDER\n");
        return 2;
    }
    g_folder = argv[1];
    mkdir(g_folder.c_str(), 0755);
    bool ok = true;

    const Bytes plain = encodeJpeg(square(1024), picture);
    JpegRecipe recipe = square(1024);
    recipe.input = JCS_CMYK;
    ok &= put("ok_cmyk.jpg", encodeJpeg(recipe, inks));
    recipe.stored = JCS_YCCK;
    ok &= put("ok_ycck.jpg", encodeJpeg(recipe, inks));
    recipe = square(1024);
    recipe.sampling[0][0] = 4, recipe.sampling[0][1] = 2;
    ok &= put("ok_sampling_410.jpg", encodeJpeg(recipe, picture));
    recipe.sampling[0][0] = 3, recipe.sampling[0][1] = 1;
    ok &= put("ok_sampling_3x1.jpg", encodeJpeg(recipe, picture));
    recipe.sampling[0][0] = 2, recipe.sampling[0][1] = 2;
    recipe.sampling[1][0] = 2, recipe.sampling[1][1] = 1;
    recipe.sampling[2][0] = 1, recipe.sampling[2][1] = 1;
    ok &= put("ok_sampling_unequal_cb_cr.jpg", encodeJpeg(recipe, picture));
    recipe = square(2560);
    recipe.arithmetic = true;
    ok &= put("ok_arithmetic_smooth_2560.jpg", encodeJpeg(recipe, fixtures::gradient));
    ok &= put("ok_arithmetic_flat_2560.jpg", encodeJpeg(recipe, fixtures::flat(90, 140, 200)));
    recipe.progressive = true;
    ok &= put("ok_arithmetic_progressive_2560.jpg", encodeJpeg(recipe, picture));
    const std::size_t sof = fixtures::findMarker(plain, 0xC0);
    ok &= put("ok_16_stray_bytes.jpg", cat(cat(slice(plain, 0, sof), Bytes(16, 0x5A)), slice(plain, sof, plain.size())));
    ok &= put("ok_no_end_marker.jpg", slice(plain, 0, plain.size() - 2));
    ok &= put("ok_comment_padding.jpg", withComments(plain));
    ok &= put("ok_padded_to_1000MiB.jpg", plain);
    ok &= truncate((g_folder + "/ok_padded_to_1000MiB.jpg").c_str(), 1000LL << 20) == 0;
    for (const int side : {4096, 8192, 16384}) {
        const Bytes big = encodeJpeg(square(side), picture);
        ok &= put("ok_" + std::to_string(side) + ".jpg", big);
        if (side == 16384) {
            // The frame and tables of the large picture, 590 KB of comments,
            // and the first few hundred bytes of its scan.
            const std::size_t data = fixtures::scanDataStart(big);
            ok &= put("bad_16384_header_comment_padding.jpg", cat(withComments(slice(big, 0, data + 300)), EOI));
        }
    }
    // The same with arithmetic coding, whose decoder supplies zeros where the
    // data ends and gives no warning.
    {
        JpegRecipe large = square(16384);
        large.arithmetic = true;
        const Bytes big = encodeJpeg(large, picture);
        const std::size_t data = fixtures::scanDataStart(big);
        ok &= put("bad_16384_arithmetic_header_comment_padding.jpg", cat(withComments(slice(big, 0, data + 300)), EOI));
    }

    recipe = square(512);
    recipe.arithmetic = true;
    const Bytes arithmetic = encodeJpeg(recipe, fixtures::busy);
    ok &= put("bad_arithmetic_frame_then_end.jpg", cat(slice(arithmetic, 0, fixtures::findMarker(arithmetic, 0xDA)), EOI));
    ok &= put("bad_arithmetic_half_then_end.jpg", cat(slice(arithmetic, 0, arithmetic.size() / 2), EOI));
    ok &= put("bad_huffman_half_then_end.jpg", cat(slice(plain, 0, plain.size() / 2), EOI));
    ok &= put("bad_truncated_third.jpg", slice(plain, 0, plain.size() / 3));
    Bytes lie = plain;
    lie[sof + 5] = 0x40;  // height 1024 -> 16384: the data ends a sixteenth of the way
    ok &= put("bad_header_lie_height.jpg", lie);
    Bytes twelve = plain;
    twelve[sof + 4] = 12;
    ok &= put("bad_12_bit.jpg", twelve);
    ok &= put("bad_empty.jpg", {});
    ok &= put("bad_zeros_1GiB.jpg", {});
    ok &= truncate((g_folder + "/bad_zeros_1GiB.jpg").c_str(), 1LL << 30) == 0;
    if (!ok) std::fprintf(stderr, "picture_cases: could not write every case\n");
    return ok ? 0 : 1;
}
