// Draws Tarnwick's three textures and writes them as JPEG files:
//
//   ball_color_map.jpg   256 x 256  a beach ball: six bold gores and two caps,
//                                   laid out for GLU's sphere coordinates
//   floor_color_map.jpg  512 x 512  a tile of sixteen paving slabs that
//                                   repeats without a seam
//   floor_light_map.jpg  512 x 512  soft pools of warm light over a cool,
//                                   dim floor that darkens towards its edges
//
// Usage: texture_generator [output-folder]   (default: the current folder)
//
// Everything is computed from fixed numbers with a hash of our own, and the
// encoder runs at a fixed quality and subsampling, so every run writes the
// same bytes.

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int JPEG_QUALITY = 92;
constexpr float TAU = 6.28318530717958647692f;

struct Colour {
    float r, g, b;  // 0..255
};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

float smoothstep(float edge0, float edge1, float x) {
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// A 32-bit integer hash (the finaliser of a well-known 32-bit mixer).
std::uint32_t hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float hash01(int x, int y, std::uint32_t seed) {
    const std::uint32_t h = hash(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ hash(static_cast<std::uint32_t>(y) + seed));
    return static_cast<float>(h >> 8) / 16777216.0f;
}

int wrap(int v, int period) { return ((v % period) + period) % period; }

// Value noise on a lattice of `period` cells across the unit square, so it
// repeats exactly at the square's edges.
float periodicNoise(float u, float v, int period, std::uint32_t seed) {
    const float x = u * period;
    const float y = v * period;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    float fx = x - x0;
    float fy = y - y0;
    fx = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
    fy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
    const float a = hash01(wrap(x0, period), wrap(y0, period), seed);
    const float b = hash01(wrap(x0 + 1, period), wrap(y0, period), seed);
    const float c = hash01(wrap(x0, period), wrap(y0 + 1, period), seed);
    const float d = hash01(wrap(x0 + 1, period), wrap(y0 + 1, period), seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves of periodic noise, result about 0..1.
float fractalNoise(float u, float v, int basePeriod, int octaves, std::uint32_t seed) {
    float sum = 0;
    float amplitude = 0.5f;
    float total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * periodicNoise(u, v, basePeriod << i, seed + 101u * i);
        total += amplitude;
        amplitude *= 0.5f;
    }
    return sum / total;
}

class Image {
public:
    Image(int width, int height) : width_(width), height_(height), rgb_(static_cast<std::size_t>(width) * height * 3) {}
    int width() const { return width_; }
    int height() const { return height_; }

    void set(int x, int y, Colour c, float dither) {
        std::uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
        p[0] = toByte(c.r + dither);
        p[1] = toByte(c.g + dither);
        p[2] = toByte(c.b + dither);
    }

    bool writeJpeg(const std::string& path) const {
        tjhandle encoder = tjInitCompress();
        if (!encoder) return false;
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        bool ok = tjCompress2(encoder, rgb_.data(), width_, 0, height_, TJPF_RGB, &jpeg, &size, TJSAMP_444,
                              JPEG_QUALITY, TJFLAG_ACCURATEDCT) == 0;
        if (ok) {
            FILE* f = std::fopen(path.c_str(), "wb");
            ok = f && std::fwrite(jpeg, 1, size, f) == size;
            if (f) ok = std::fclose(f) == 0 && ok;
        }
        if (!ok) std::fprintf(stderr, "texture_generator: cannot write %s\n", path.c_str());
        tjFree(jpeg);
        tjDestroy(encoder);
        return ok;
    }

private:
    static std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::min(255.0f, std::max(0.0f, v)))); }
    int width_, height_;
    std::vector<std::uint8_t> rgb_;
};

// Supersampling 4 x 4 per pixel keeps every edge soft at the texture's own
// resolution, so nothing aliases once it is mipmapped and drawn small.
template <typename Shade>
void render(Image& image, Shade shade, std::uint32_t ditherSeed) {
    constexpr int S = 4;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < S; ++sy) {
                for (int sx = 0; sx < S; ++sx) {
                    const float u = (x + (sx + 0.5f) / S) / image.width();
                    const float v = (y + (sy + 0.5f) / S) / image.height();
                    const Colour c = shade(u, v);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            }
            // A dither of under one level keeps smooth gradients from banding.
            const float dither = hash01(x, y, ditherSeed) - 0.5f;
            image.set(x, y, scale(sum, 1.0f / (S * S)), dither);
        }
    }
}

// u runs once around the ball, v from the top pole (row 0) to the bottom
// one; GLU's sphere puts the picture's top row at the +z pole.
Colour shadeBall(float u, float v) {
    static const Colour gores[6] = {
        {222, 40, 38},   // red
        {250, 146, 24},  // orange
        {250, 214, 30},  // yellow
        {52, 168, 74},   // green
        {34, 92, 204},   // blue
        {128, 52, 164},  // purple
    };
    const Colour capTop{246, 244, 236};
    const Colour capBottom{30, 36, 56};
    const Colour seam{24, 22, 26};

    const float g = u * 6.0f;
    const int index = std::min(5, static_cast<int>(g));
    Colour c = gores[index];
    // A thin dark seam between gores; its width is kept in surface terms, so
    // it narrows towards the poles along with the gores.
    const float fromSeam = std::min(g - index, 1.0f - (g - index)) / 6.0f;  // in turns
    const float latitude = std::fabs(v - 0.5f) * 2.0f;                     // 0 equator, 1 pole
    const float seamHalf = 0.0045f / std::max(0.05f, std::cos(latitude * TAU / 4));
    c = mix(seam, c, smoothstep(seamHalf * 0.5f, seamHalf * 1.5f, fromSeam));

    // A white star-shaped mark in the red gore breaks the ball's symmetry, so
    // a half turn never looks like no turn.
    const float du = (u - 1.0f / 12.0f) * 2.0f;  // ball's circumference is twice its pole-to-pole length
    const float dv = v - 0.5f;
    const float r = std::sqrt(du * du + dv * dv);
    const float a = std::atan2(dv, du);
    const float star = 0.07f + 0.025f * std::cos(5.0f * a);
    if (index == 0) c = mix(c, capTop, 1.0f - smoothstep(star - 0.006f, star + 0.006f, r));

    // Caps with a seam of their own.
    const float capEdge = 0.16f;
    const float toTop = v - capEdge;
    const float toBottom = (1.0f - capEdge) - v;
    const float seamV = 0.006f;
    if (toTop < seamV * 2) c = mix(capTop, c, smoothstep(-seamV, seamV * 0.0f, toTop));
    if (toBottom < seamV * 2) c = mix(capBottom, c, smoothstep(-seamV, seamV * 0.0f, toBottom));
    const float capSeam = std::min(std::fabs(toTop), std::fabs(toBottom));
    c = mix(seam, c, smoothstep(seamV * 0.4f, seamV * 1.2f, capSeam));
    return c;
}

// Four by four square slabs; the joints sit on the tile's edges half on each
// side, and every noise period divides the tile, so copies meet seamlessly.
Colour shadeFloor(float u, float v) {
    constexpr int SLABS = 4;
    const float su = u * SLABS;
    const float sv = v * SLABS;
    const int ix = static_cast<int>(su) % SLABS;
    const int iy = static_cast<int>(sv) % SLABS;
    const float fx = su - std::floor(su);
    const float fy = sv - std::floor(sv);
    const float edge = std::min(std::min(fx, 1.0f - fx), std::min(fy, 1.0f - fy));  // slab widths

    // Each slab has its own shade and warmth.
    const float tone = hash01(ix, iy, 7u);
    const float warmth = hash01(ix, iy, 19u);
    Colour stone = mix(Colour{150, 146, 138}, Colour{176, 160, 132}, warmth);
    stone = scale(stone, 0.86f + 0.22f * tone);

    // Grain and soft clouding within the stone.
    const float cloud = fractalNoise(u, v, 8, 4, 3u);
    const float grain = fractalNoise(u, v, 64, 3, 11u);
    stone = scale(stone, 0.84f + 0.26f * cloud + 0.16f * (grain - 0.5f));

    // A faint worn bevel at the slab's rim.
    stone = scale(stone, 0.88f + 0.12f * smoothstep(0.012f, 0.07f, edge));

    const Colour joint = scale(Colour{78, 72, 66}, 0.85f + 0.3f * grain);
    const float jointHalf = 0.018f + 0.006f * (fractalNoise(u, v, 16, 2, 29u) - 0.5f);
    return mix(joint, stone, smoothstep(jointHalf - 0.004f, jointHalf + 0.004f, edge));
}

// The floor is one stretch of this map. Pools combine like light adding up
// (1 - product of what each leaves dark) and the whole fades to the rim.
Colour shadeLight(float u, float v) {
    struct Pool {
        float x, y, radius, strength;
    };
    static const Pool pools[] = {
        {0.50f, 0.50f, 0.34f, 1.00f},  // the centre, where the ball starts
        {0.22f, 0.26f, 0.22f, 0.85f},
        {0.77f, 0.23f, 0.20f, 0.80f},
        {0.79f, 0.72f, 0.24f, 0.88f},
        {0.27f, 0.78f, 0.21f, 0.82f},
        {0.52f, 0.09f, 0.15f, 0.60f},
        {0.09f, 0.54f, 0.15f, 0.55f},
        {0.92f, 0.47f, 0.13f, 0.50f},
    };
    float dark = 1.0f;
    for (const Pool& p : pools) {
        const float dx = (u - p.x) / p.radius;
        const float dy = (v - p.y) / p.radius;
        const float d2 = dx * dx + dy * dy;
        dark *= 1.0f - p.strength * std::exp(-2.0f * d2);
    }
    float light = 1.0f - dark;
    // Darker towards the edges and darker still in the corners.
    const float ex = std::fabs(u - 0.5f) * 2.0f;
    const float ey = std::fabs(v - 0.5f) * 2.0f;
    const float rim = std::sqrt(ex * ex + ey * ey) / std::sqrt(2.0f);
    const float fade = 1.0f - 0.70f * smoothstep(0.40f, 1.0f, rim);
    const float ambient = 0.30f;
    light = (ambient + (1.0f - ambient) * light) * fade;

    const Colour warm{255, 242, 214};
    const Colour cool{150, 166, 200};
    return scale(mix(cool, warm, clamp01(light * 1.3f)), light);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : std::string();

    Image ball(256, 256);
    render(ball, shadeBall, 1u);
    Image floor(512, 512);
    render(floor, shadeFloor, 2u);
    Image light(512, 512);
    render(light, shadeLight, 3u);

    const bool ok = ball.writeJpeg(folder + "ball_color_map.jpg") && floor.writeJpeg(folder + "floor_color_map.jpg") &&
                    light.writeJpeg(folder + "floor_light_map.jpg");
    return ok ? 0 : 1;
}
