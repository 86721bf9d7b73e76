// Fuzzes ImageSurface::loadFile on both of its paths, through a real file,
// and, on the JPEG path, the scan walk that the Windows picture path runs
// before OLE sees a file (platform/JpegScanCheck.h).
//
// The first input byte picks the path (even: a name ending ".tga", odd: one
// ending ".jpg"); the remaining bytes are the file's contents. With
// TARNWICK_FUZZ_PATH=jpeg or =tga in the environment every input takes that
// path, so a run can spend all its time on one reader. Every image that
// loads is then flipped and reduced to grey, which touches each of its bytes,
// so a surface smaller than it claims shows up under AddressSanitizer.
//
// The TGA reader keeps the size of what it makes in proportion to the file.
// A JPEG header alone decides its picture's size, and arithmetic-coded data
// of a few bytes can be a whole picture (any bytes decode to one), so the
// decoder's work follows the frame, not the file: a 65535 x 65535 frame is
// decoded in full at 1/8 scale, seconds under the sanitizers. Inputs whose
// frame holds more than FUZZ_FRAME_PIXELS are therefore skipped (counted as
// "large"), and pictures are kept at FUZZ_PICTURE_SIDE, so that every run
// stays short; the reduction steps are still reached.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/ImageSurface.h"
#include "platform/JpegScanCheck.h"

namespace {

constexpr std::int32_t FUZZ_PICTURE_SIDE = 1024;
constexpr std::uint64_t FUZZ_FRAME_PIXELS = std::uint64_t{1} << 24;

// The largest frame any start-of-frame marker in the bytes states.
std::uint64_t largestFrame(const std::uint8_t* data, std::size_t size) {
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        const std::uint8_t m = data[i + 1];
        if (data[i] != 0xFF || m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
        const std::uint64_t height = (data[i + 5] << 8) | data[i + 6];
        const std::uint64_t width = (data[i + 7] << 8) | data[i + 8];
        if (width * height > largest) largest = width * height;
    }
    return largest;
}

std::string g_tgaPath;
std::string g_jpegPath;
int g_forcedPath = -1;  // -1: the first byte decides; 0: TGA; 1: JPEG

// Runs and successful loads per path, printed at exit so that a run's log
// shows how the executions split between the two readers.
struct PathCounts {
    unsigned long long runs = 0, loaded = 0, large = 0;
};
PathCounts g_tgaCounts;
PathCounts g_jpegCounts;

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed /dev/shm where there is one: a disk-backed /tmp makes
    // the file writes, not the loaders, the cost of each run.
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string base = std::string(dir) + "/tarnwick-fuzz-" + std::to_string(getpid());
    g_tgaPath = base + ".tga";
    g_jpegPath = base + ".jpg";
    if (const char* path = std::getenv("TARNWICK_FUZZ_PATH")) {
        const std::string name = path;
        if (name == "tga") g_forcedPath = 0;
        else if (name == "jpeg") g_forcedPath = 1;
        else if (!name.empty() && name != "both") {
            std::fprintf(stderr, "TARNWICK_FUZZ_PATH must be tga, jpeg or both\n");
            std::exit(2);
        }
    }
    std::atexit([] {
        std::remove(g_tgaPath.c_str());
        std::remove(g_jpegPath.c_str());
        std::fprintf(stderr, "paths: tga runs %llu loaded %llu; jpeg runs %llu loaded %llu\n", g_tgaCounts.runs,
                     g_tgaCounts.loaded, g_jpegCounts.runs, g_jpegCounts.loaded);
        std::fprintf(stderr, "jpeg frames above the limit, skipped: %llu\n", g_jpegCounts.large);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool tga = g_forcedPath >= 0 ? g_forcedPath == 0 : (data[0] & 1) == 0;
    PathCounts& counts = tga ? g_tgaCounts : g_jpegCounts;
    ++counts.runs;
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;
    if (!tga && largestFrame(file, fileSize) > FUZZ_FRAME_PIXELS) {
        ++counts.large;
        return 0;
    }
    if (!tga) {
        bool endMarkerSeen = false;
        (void)platform::checkJpegScans(file, fileSize, endMarkerSeen);
    }
    const std::string& path = tga ? g_tgaPath : g_jpegPath;
    if (!writeFile(path, file, fileSize)) std::abort();

    ImageSurface surface;
    if (surface.loadFile(path.c_str(), FUZZ_PICTURE_SIDE)) {
        ++counts.loaded;
        if (!surface.pixels || surface.width <= 0 || surface.height <= 0 || surface.pitch != 4 * surface.width) {
            std::abort();
        }
        surface.flipVertical();
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(surface.width) * surface.height);
        surface.toGreyscale(grey.data());
    }
    return 0;
}
