// Loading each of the three textures (read, decode, flip, mipmaps) beside
// its parts measured alone: TurboJPEG's bare decode of the same bytes from
// memory, and the GLU mipmap build and upload of the decoded pixels. The goal
// is Load <= BareDecode + MipmapBuild: the loader adds no full-image work but
// the flip.
//
// Needs a display (tools/with-display.sh).

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "image/ImageSurface.h"
#include "image/TextureLoader.h"
#include "support/glx_test_context.h"

namespace {

// Each name serves twice in main: joined to the assets folder as a path, and as the suffix of the
// benchmark names, as in Load/ball_color_map.jpg.
const char* const TEXTURES[] = {"ball_color_map.jpg", "floor_color_map.jpg", "floor_light_map.jpg"};

std::string assetPath(const char* name) { return std::string(TARNWICK_ASSETS_DIR) + "/" + name; }

// Returns an empty vector when the file cannot be opened, which the callers test for. The last
// chunk may be short: 150000 bytes arrive as 65536, 65536 and 18928.
std::vector<unsigned char> readAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// Times everything in the loop body, the deletion of the texture included, so its figure covers
// slightly more than load_us in goal.
void load(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        GLuint texture = loadTexture(path.c_str());
        if (!texture) {
            state.SkipWithError("load failed");
            break;
        }
        // OpenGL may queue the upload and return early; waiting here charges that work to the
        // iteration that caused it.
        glFinish();
        glDeleteTextures(1, &texture);
    }
}

// The loader's share without OpenGL: read, decode into a fresh surface, flip.
void loadAndFlip(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        // Constructed inside the loop, so setting up and releasing the surface count in every
        // iteration.
        ImageSurface surface;
        if (!surface.loadFile(path.c_str())) {
            state.SkipWithError("load failed");
            break;
        }
        surface.flipVertical();
        benchmark::DoNotOptimize(surface.pixels);
    }
}

// The file is read and the pixel buffer allocated once, before the loop, leaving only the
// decompression in the measured time.
void bareDecode(benchmark::State& state, const std::string& path) {
    const std::vector<unsigned char> jpeg = readAll(path);
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // The emptiness test comes first, so the decoder is never handed an empty buffer. The header
    // supplies the size that the pixel buffer needs.
    if (jpeg.empty() || tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                                            &colourspace) != 0) {
        state.SkipWithError("no picture");
        tjDestroy(decoder);
        return;
    }
    // The cast makes the whole product a size_t: 32768 x 32768 x 4 would overflow an int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (auto _ : state) {
        // A pitch of width * 4 packs the rows without padding, and the BGRA order matches the
        // GL_BGRA_EXT given to the mipmap build.
        tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), width, width * 4, height, TJPF_BGRA, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(decoder);
}

// Decoding happens once, outside the timed loop. The rows are not flipped here, since their order
// does not change the amount of work.
void mipmapBuild(benchmark::State& state, const std::string& path) {
    ImageSurface surface;
    if (!surface.loadFile(path.c_str())) {
        state.SkipWithError("no picture");
        return;
    }
    for (auto _ : state) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, surface.width, surface.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                          surface.pixels);
        glFinish();
        glDeleteTextures(1, &texture);
    }
}

// The three measured back to back in each iteration, so that a busy machine
// slows all of them alike; the iteration time is the load's, and the
// counters give the parts and the ratio load / (decode + mipmaps).
void goal(benchmark::State& state, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    // Reading happens outside the intervals, so the decode figure has no file access in it, while
    // loadTexture starts from the path each time.
    const std::vector<unsigned char> jpeg = readAll(path);
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (jpeg.empty() || tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                                            &colourspace) != 0) {
        state.SkipWithError("no picture");
        tjDestroy(decoder);
        return;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    double decodeSeconds = 0, mipmapSeconds = 0, loadSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), width, width * 4, height, TJPF_BGRA, 0);
        const auto t1 = Clock::now();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data());
        // Finishing before t2 keeps the upload in the mipmap interval; otherwise leftover work
        // could run into the load's.
        glFinish();
        const auto t2 = Clock::now();
        glDeleteTextures(1, &texture);
        // A second reading after the deletion, so that t2 to t3 belongs to none of the three
        // parts.
        const auto t3 = Clock::now();
        texture = loadTexture(path.c_str());
        glFinish();
        const auto t4 = Clock::now();
        glDeleteTextures(1, &texture);
        decodeSeconds += std::chrono::duration<double>(t1 - t0).count();
        mipmapSeconds += std::chrono::duration<double>(t2 - t1).count();
        const double load = std::chrono::duration<double>(t4 - t3).count();
        loadSeconds += load;
        // Reports the load alone as the iteration's time. This works together with UseManualTime
        // in main; the library's own clock would cover all three parts.
        state.SetIterationTime(load);
    }
    const double n = static_cast<double>(state.iterations());
    // Mean per iteration in microseconds: 0.5 s over 100 iterations gives 5000.
    state.counters["decode_us"] = decodeSeconds / n * 1e6;
    state.counters["mipmap_us"] = mipmapSeconds / n * 1e6;
    state.counters["load_us"] = loadSeconds / n * 1e6;
    // The iteration count cancels out, so the sums are divided directly. With 9 ms for the load, 6
    // for the decode and 4 for the mipmaps it is 0.9, and up to 1 meets the goal.
    state.counters["load/(decode+mipmap)"] = loadSeconds / (decodeSeconds + mipmapSeconds);
    tjDestroy(decoder);
}

}  // namespace

int main(int argc, char** argv) {
    // The context has to exist before any benchmark runs, as most of them make OpenGL calls.
    if (!createOffscreenTestContext()) {
        std::fprintf(stderr, "bench_texture_load: needs a display with GLX\n");
        return 1;
    }
    // The program's own start-up is not run here, so this setting is filled in by hand.
    g_app.maxAnisotropy = 16;
    for (const char* name : TEXTURES) {
        const std::string path = assetPath(name);
        // The library keeps its own copies of the name and the path, so both may go out of scope
        // before the benchmarks run.
        benchmark::RegisterBenchmark((std::string("Load/") + name).c_str(), load, path)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("LoadAndFlip/") + name).c_str(), loadAndFlip, path)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BareDecode/") + name).c_str(), bareDecode, path)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("MipmapBuild/") + name).c_str(), mipmapBuild, path)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Goal/") + name).c_str(), goal, path)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    // Takes the library's own options, such as a name filter, out of the arguments; it must
    // precede the run for them to apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    destroyOffscreenTestContext();
    return 0;
}
