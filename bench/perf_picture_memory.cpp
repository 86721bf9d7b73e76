// Peak resident memory and time of loading one picture texture, through the
// real load path (loadTexture: decode, flip, mipmaps, upload) with the real
// GL driver, for square valid JPEGs of the sides given (default 4096, 8192,
// 16384).
//
//   perf_picture_memory [side...]
//     TARNWICK_PICTURE_RUNS  fresh processes per side (default 5)
//     TARNWICK_PICTURE_DIR   where the pictures are written (default /tmp)
//
// Each run is a fresh child process: it makes an off-screen context, takes
// its resident size as the baseline, resets the peak (clear_refs 5), loads
// the texture and reads the peak (VmHWM). The figure is the peak above the
// baseline beside the kept surface (4 bytes a pixel of the reduced size);
// the goal is a peak at most 3 x the surface. Decode time is ImageSurface::
// loadFile alone, in the same child after the texture is gone. Median and
// worst of the runs. Needs a display (tools/with-display.sh).

#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "app/AppState.h"
#include "bench/perf_common.h"
#include "image/ImageSurface.h"
#include "image/TextureLoader.h"
#include "support/glx_test_context.h"

namespace {

// A picture with detail at every scale (smooth ramps and a fine weave), so
// that its file has the size of an ordinary photograph's, not of a flat one.
bool writePicture(const std::string& path, int side) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = c.image_height = static_cast<JDIMENSION>(side);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(side) * 3);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < side; ++x) {
            const int weave = ((x >> 3) ^ (y >> 3)) & 1 ? 12 : 0;
            row[3 * x] = static_cast<JSAMPLE>((x * 255 / side + weave) & 0xFF);
            row[3 * x + 1] = static_cast<JSAMPLE>((y * 255 / side + weave) & 0xFF);
            row[3 * x + 2] = static_cast<JSAMPLE>(((x + y) * 127 / side) & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(file) == 0;
}

long statusKiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
    }
    std::fclose(f);
    return value;
}

bool resetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

struct Reading {
    double baselineMiB, peakAboveMiB, surfaceMiB, loadSeconds, decodeSeconds;
};

// In the child: one load, its figures written to the pipe.
int measure(const std::string& path, int fd) {
    if (!createOffscreenTestContext()) return 2;
    g_app.maxAnisotropy = 1;
    // A first small texture brings in the driver's texture code.
    GLuint warm = 0;
    glGenTextures(1, &warm);
    glBindTexture(GL_TEXTURE_2D, warm);
    const std::uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glFinish();

    Reading r{};
    const long baseline = statusKiB("VmRSS");
    if (!resetPeak()) return 3;
    const double t0 = bench::nowSeconds();
    GLuint texture = loadTexture(path.c_str());
    glFinish();
    const double t1 = bench::nowSeconds();
    const long peak = statusKiB("VmHWM");
    if (!texture) return 4;
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glDeleteTextures(1, &texture);

    ImageSurface surface;
    const double t2 = bench::nowSeconds();
    const bool decoded = surface.loadFile(path.c_str(), kMaxPictureSide);
    const double t3 = bench::nowSeconds();
    if (!decoded) return 5;
    r.baselineMiB = baseline / 1024.0;
    r.peakAboveMiB = (peak - baseline) / 1024.0;
    r.surfaceMiB = 4.0 * surface.width * surface.height / (1024.0 * 1024.0);
    r.loadSeconds = t1 - t0;
    r.decodeSeconds = t3 - t2;
    std::fprintf(stderr, "  run: surface %d x %d, texture %d x %d\n", surface.width, surface.height, width, height);
    return write(fd, &r, sizeof r) == static_cast<ssize_t>(sizeof r) ? 0 : 6;
}

bool runOnce(const std::string& path, Reading& r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        _exit(measure(path, fds[1]));
    }
    close(fds[1]);
    const bool got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got) std::fprintf(stderr, "  run failed, status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sides;
    for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
    if (sides.empty()) sides = {4096, 8192, 16384};
    const int runs = bench::envInt("TARNWICK_PICTURE_RUNS", 5);
    const std::string dir = bench::envOr("TARNWICK_PICTURE_DIR", "/tmp");
    bool allWithin = true;
    std::printf("%-7s %9s %10s %12s %12s %8s %12s %12s\n", "side", "file MB", "surface", "peak med", "peak worst",
                "x surf", "load worst", "decode worst");
    for (const int side : sides) {
        const std::string path = dir + "/tarnwick-picture-" + std::to_string(side) + "-" + std::to_string(getpid()) + ".jpg";
        if (!writePicture(path, side)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        const double fileMB = std::ftell(f) / 1e6;
        std::fclose(f);
        std::vector<double> peaks, loads, decodes;
        Reading r{};
        for (int i = 0; i < runs; ++i) {
            if (!runOnce(path, r)) {
                std::remove(path.c_str());
                return 1;
            }
            peaks.push_back(r.peakAboveMiB);
            loads.push_back(r.loadSeconds);
            decodes.push_back(r.decodeSeconds);
        }
        std::remove(path.c_str());
        const double worstPeak = *std::max_element(peaks.begin(), peaks.end());
        const double ratio = worstPeak / r.surfaceMiB;
        allWithin = allWithin && ratio <= 3.0;
        std::printf("%-7d %9.2f %7.0f MiB %8.0f MiB %8.0f MiB %8.2f %10.2f s %10.2f s   (baseline %.0f MiB, "
                    "median load %.2f s, decode %.2f s)\n",
                    side, fileMB, r.surfaceMiB, bench::median(peaks), worstPeak, ratio,
                    *std::max_element(loads.begin(), loads.end()), *std::max_element(decodes.begin(), decodes.end()),
                    r.baselineMiB, bench::median(loads), bench::median(decodes));
        std::fflush(stdout);
    }
    std::printf(allWithin ? "within 3 x the surface\n" : "ABOVE 3 x the surface\n");
    return allWithin ? 0 : 1;
}
