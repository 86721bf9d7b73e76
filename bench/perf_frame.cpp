// Frame benchmark: the program's own frame against the driver's floor.
//
// Starts the program as it starts itself (the real window at its size, the
// negotiated pixel format, the real textures and font), then alternates
// blocks of frames:
//   ours  - the real message and frame loop (runMessageLoop) with the real
//           updateFrame and renderFrame, the ball driven by a scripted key
//           sequence posted as key messages, the statistics overlay on;
//   floor - the same pixels with the least CPU work: the poses of the block
//           of ours just drawn, replayed in order; the same floor list,
//           a sphere compiled once into a display list, the overlay's quads
//           compiled once, the same GL state, context and sample count.
// Prints the median frame time of each, their ratio, the tail of each (per
// frame: p50, p95, p99, the worst, and the frames over 100 ms and 250 ms),
// and the heap allocations per frame of each (counted by hooks in this
// program).
//
// Environment:
//   TARNWICK_PERF_FRAMES      frames per block (default 120)
//   TARNWICK_PERF_ROUNDS      ours/floor block pairs (default 8)
//   TARNWICK_PERF_SECONDS     instead of a number of rounds: blocks until
//                             ours have run this long (the floor as many
//                             frames again); the long mode
//   TARNWICK_PERF_WARMUP      frames of each before measuring (default 60)
//   TARNWICK_PERF_PIN         after (default, as the program) | before | none
//   TARNWICK_PERF_DRIVE       blocks (default: 90-frame phases of W, W+A, W,
//                             S+D, W+D) | long (a circle, then a lap along
//                             the floor's edges, camera towards the horizon,
//                             over and over)
//   TARNWICK_PERF_ANISOTROPY  the anisotropy level set on the three
//                             textures (1, 2, 4, 8, 16), in place of the
//                             one the program chose
//   TARNWICK_PERF_ANISOTROPY_ON  all (default) | ball | floor: the textures
//                             that get that level; the others get 1
//   TARNWICK_PERF_FULLSCREEN  1: measure in full screen (Alt+Enter's switch)
//   TARNWICK_PERF_FLOOR       0: ours only, no floor blocks
//   TARNWICK_PERF_STALLS      1: print every frame over 100 ms with the
//                             ball's place and heading
//
// Under callgrind each block is dumped on its own ("ours" and "floor"
// parts), zeroed at its start; bench/callgrind_share.sh reads the dumps.

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <valgrind/callgrind.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/FullScreen.h"
#include "bench/perf_common.h"
#include "gl/gl_font.h"
#include "scene/Actor.h"
#include "scene/FollowCamera.h"
#include "scene/Overlay.h"
#include "scene/Scene.h"
#include "scene/SceneGlobals.h"

// --- Allocation counting -------------------------------------------------------
// malloc, calloc and realloc are replaced for the whole process (the driver
// and the libraries included) and handed on to the C library; operator new
// goes through malloc and is also counted on its own.

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long> mallocsAllThreads{0};
std::atomic<long> mallocsMainThread{0};
std::atomic<long> newsMainThread{0};
thread_local bool onMainThread = false;
thread_local bool countingPaused = false;

// TARNWICK_PERF_TRACE=1: the callers of the main thread's allocations in
// our blocks are kept (a few frames' worth) and printed by name.
constexpr int TRACE_DEPTH = 10;
constexpr int TRACE_CAPACITY = 2048;
bool tracing = false;
bool tracingOurs = false;
void* traces[TRACE_CAPACITY][TRACE_DEPTH];
int traceCount = 0;
thread_local bool inTrace = false;

inline void countMalloc() {
    if (!counting.load(std::memory_order_relaxed) || countingPaused) return;
    mallocsAllThreads.fetch_add(1, std::memory_order_relaxed);
    if (!onMainThread) return;
    mallocsMainThread.fetch_add(1, std::memory_order_relaxed);
    if (tracing && tracingOurs && !inTrace && traceCount < TRACE_CAPACITY) {
        inTrace = true;
        void** slot = traces[traceCount++];
        const int depth = backtrace(slot, TRACE_DEPTH);
        for (int i = depth; i < TRACE_DEPTH; ++i) slot[i] = nullptr;
        inTrace = false;
    }
}

// Prints each distinct call chain of the traced allocations with its count.
void printTraces() {
    std::vector<std::pair<std::string, int>> chains;
    for (int t = 0; t < traceCount; ++t) {
        std::string chain;
        for (int i = 1; i < TRACE_DEPTH && traces[t][i] != nullptr; ++i) {
            Dl_info info{};
            const char* name = dladdr(traces[t][i], &info) && info.dli_sname ? info.dli_sname : "?";
            const char* object = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
            chain += std::string(i > 1 ? " < " : "") + name + "[" + (object ? object + 1 : "?") + "]";
        }
        bool found = false;
        for (auto& entry : chains)
            if (entry.first == chain) found = ++entry.second;
        if (!found) chains.emplace_back(chain, 1);
    }
    for (const auto& entry : chains) std::printf("  %5d x %s\n", entry.second, entry.first.c_str());
}

struct AllocationCounts {
    long all = 0;
    long main = 0;
    long news = 0;
    static AllocationCounts now() {
        return AllocationCounts{mallocsAllThreads.load(), mallocsMainThread.load(), newsMainThread.load()};
    }
    AllocationCounts operator-(const AllocationCounts& o) const {
        return AllocationCounts{all - o.all, main - o.main, news - o.news};
    }
    AllocationCounts& operator+=(const AllocationCounts& o) {
        all += o.all;
        main += o.main;
        news += o.news;
        return *this;
    }
};

}  // namespace

extern "C" void* malloc(std::size_t size) {
    countMalloc();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    countMalloc();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size) {
    countMalloc();
    return __libc_realloc(pointer, size);
}

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed) && onMainThread && !countingPaused)
        newsMainThread.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { std::free(pointer); }

namespace {

// --- The scripted drive ------------------------------------------------------------
// Phases of 90 frames each, cycling: roll forwards, forwards and left,
// forwards, backwards and right, forwards and right.

constexpr int PHASE_FRAMES = 90;
struct Phase {
    bool w, a, s, d;
};
constexpr Phase PHASES[] = {
    {true, false, false, false}, {true, true, false, false}, {true, false, false, false},
    {false, false, true, true},  {true, false, false, true},
};
constexpr int PHASE_COUNT = sizeof PHASES / sizeof PHASES[0];

bool keyHeld[256] = {};

void setKey(int vk, bool down) {
    if (keyHeld[vk] == down) return;
    keyHeld[vk] = down;
    const std::uint32_t lParam = down ? 1u : (1u | 1u << 30 | 1u << 31);
    platform::current().postMessage(g_app.window, down ? platform::WM_KEYDOWN : platform::WM_KEYUP,
                                    platform::WParam(vk), platform::LParam(lParam));
}

// The long drive: a circle (W+A) for CIRCLE_SECONDS, then one lap along the
// floor's edges, steering at the corners of a square just inside them, so
// that the camera looks along the floor towards its far side and its edge.
constexpr double CIRCLE_SECONDS = 20.0;
constexpr float EDGE_CORNER = 440.0f;
constexpr float CORNERS[4][2] = {
    {-EDGE_CORNER, -EDGE_CORNER}, {-EDGE_CORNER, EDGE_CORNER}, {EDGE_CORNER, EDGE_CORNER}, {EDGE_CORNER, -EDGE_CORNER}};
bool longDrive = false;

struct LongDrive {
    double phaseStart = -1.0;
    bool circling = true;
    int corner = 0;
    int cornersReached = 0;
} drive;

// The heading of a floor direction, growing as the ball turns left (A).
float headingOf(float x, float z) { return std::atan2(-x, -z); }

void applyLongDrive() {
    const double now = bench::nowSeconds();
    if (drive.phaseStart < 0) drive.phaseStart = now;
    bool turnLeft = true, turnRight = false;
    if (drive.circling) {
        if (now - drive.phaseStart >= CIRCLE_SECONDS) {
            drive.circling = false;
            drive.cornersReached = 0;
        }
    } else {
        const float dx = CORNERS[drive.corner][0] - g_ball.position.x;
        const float dz = CORNERS[drive.corner][1] - g_ball.position.z;
        if (dx * dx + dz * dz < 15.0f * 15.0f) {
            drive.corner = (drive.corner + 1) % 4;
            if (++drive.cornersReached > 4) {
                drive.circling = true;
                drive.phaseStart = now;
            }
        }
        float turn = headingOf(dx, dz) - headingOf(g_ball.forward.x, g_ball.forward.z);
        while (turn > float(M_PI)) turn -= 2.0f * float(M_PI);
        while (turn < -float(M_PI)) turn += 2.0f * float(M_PI);
        turnLeft = turn > 0.02f;
        turnRight = turn < -0.02f;
    }
    setKey('W', true);
    setKey('S', false);
    setKey('A', turnLeft);
    setKey('D', turnRight);
}

void applyScript(long frame) {
    if (longDrive) {
        applyLongDrive();
        return;
    }
    const Phase& phase = PHASES[(frame / PHASE_FRAMES) % PHASE_COUNT];
    setKey('W', phase.w);
    setKey('A', phase.a);
    setKey('S', phase.s);
    setKey('D', phase.d);
}

// --- Our frames: the real loop ---------------------------------------------------------

// What a frame of ours showed: the floor draws the same poses in the same
// order, so both draw the same pixels.
struct Pose {
    Mat4 projection;
    Mat4 view;
    Mat4 ball;
    float light[4];
};

struct OursBlock {
    std::vector<double> stamps;  // reserved before the block
    std::vector<Pose> poses;     // likewise
    std::vector<Vec3> places;    // likewise: the ball's place and forward axis
    std::vector<Vec3> headings;
    std::size_t wanted = 0;
    long scriptFrame = 0;
};
OursBlock ours;
bool printStalls = false;

// The loop's drawing step: the real renderFrame, with a time stamp and the
// script's next key messages. Posting is the script's cost, not the
// program's, so its allocations are not counted.
void oursDraw() {
    ours.stamps.push_back(bench::nowSeconds());
    renderFrame();
    Pose pose{g_camera.projectionMatrix, g_camera.viewMatrix, g_ball.worldMatrix, {}};
    std::copy(lightPosition, lightPosition + 4, pose.light);
    ours.poses.push_back(pose);
    ours.places.push_back(g_ball.position);
    ours.headings.push_back(g_ball.forward);
    countingPaused = true;
    applyScript(ours.scriptFrame++);
    if (ours.stamps.size() == ours.wanted) platform::current().postQuitMessage(0);
    countingPaused = false;
}

void runOurs(std::size_t frames, std::vector<double>* intervals) {
    ours.stamps.clear();
    ours.poses.clear();
    ours.places.clear();
    ours.headings.clear();
    ours.wanted = frames + 1;
    tracingOurs = true;
    runMessageLoop(oursDraw);
    tracingOurs = false;
    if (intervals == nullptr) return;
    for (std::size_t i = 1; i < ours.stamps.size(); ++i) {
        const double interval = ours.stamps[i] - ours.stamps[i - 1];
        intervals->push_back(interval);
        if (printStalls && interval > 0.100) {
            // The frame drawn at stamp i - 1 took the time.
            const Vec3& at = ours.places[i - 1];
            const Vec3& forward = ours.headings[i - 1];
            countingPaused = true;  // the report's own allocations
            std::printf("slow frame, ours: %7.1f ms, ball at (%6.1f, %6.1f) heading %6.1f degrees\n",
                        interval * 1e3, at.x, at.z, headingOf(forward.x, forward.z) * 180.0 / M_PI);
            countingPaused = false;
        }
    }
}

// --- The floor: the same pixels with the least CPU work ------------------------------------

struct Floor {
    GLuint sphereList = 0;
    GLuint overlayList = 0;
    PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
    std::vector<double> stamps;
} floorState;

bool prepareFloor() {
    floorState.activeTexture =
        reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(platform::current().getProcAddress("glActiveTextureARB"));
    if (floorState.activeTexture == nullptr) return false;

    floorState.sphereList = glGenLists(1);
    glNewList(floorState.sphereList, GL_COMPILE);
    gluSphere(g_app.sphereQuadric, 20.0, 18, 18);
    glEndList();

    // The overlay as the program draws it, compiled with its quads once.
    std::string text;
    text.reserve(OVERLAY_TEXT_CAPACITY);
    AppState shown = g_app;
    shown.framesPerSecond = 50;
    composeOverlayText(shown, text);
    floorState.overlayList = glGenLists(1);
    glNewList(floorState.overlayList, GL_COMPILE);
    g_font.begin();
    g_font.setColor(1.0f, 1.0f, 0.0f, 1.0f);
    g_font.drawText(text.c_str());
    g_font.end();
    glEndList();
    return glGetError() == GL_NO_ERROR;
}

void drawFloorFrame(const Pose& pose) {
    PFNGLACTIVETEXTUREARBPROC activeTexture = floorState.activeTexture;
    glEnable(GL_CULL_FACE);
    glViewport(0, 0, g_app.clientWidth, g_app.clientHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(pose.projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(pose.view.data());

    glShadeModel(GL_FLAT);
    activeTexture(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_app.floorColorTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    activeTexture(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_app.floorLightMapTexture);
    glCallList(g_app.floorList);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    activeTexture(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glShadeModel(GL_SMOOTH);

    glBindTexture(GL_TEXTURE_2D, g_app.ballColorTexture);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPushMatrix();
    glLightfv(GL_LIGHT0, GL_POSITION, pose.light);
    glMultMatrixf(pose.ball.data());
    glCallList(floorState.sphereList);
    glPopMatrix();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);

    glCallList(floorState.overlayList);
}

void runFloor(std::size_t frames, std::vector<double>* intervals) {
    platform::Platform& p = platform::current();
    floorState.stamps.clear();
    // The poses of the block of ours just drawn, frame by frame.
    for (std::size_t i = 0; i <= frames; ++i) {
        floorState.stamps.push_back(bench::nowSeconds());
        drawFloorFrame(ours.poses[i % ours.poses.size()]);
        p.swapBuffers(g_app.deviceContext);
    }
    if (intervals == nullptr) return;
    for (std::size_t i = 1; i < floorState.stamps.size(); ++i) {
        const double interval = floorState.stamps[i] - floorState.stamps[i - 1];
        intervals->push_back(interval);
        if (printStalls && interval > 0.100) {
            countingPaused = true;
            std::printf("slow frame, floor: %7.1f ms\n", interval * 1e3);
            countingPaused = false;
        }
    }
}

// Sets the level on the program's textures (`on`: all, ball or floor; the
// others get 1) and in the program's state, which the overlay shows.
void setAnisotropy(int level, const std::string& on) {
    const bool ball = on != "floor", floor = on != "ball";
    const std::pair<std::uint32_t, bool> textures[] = {
        {g_app.ballColorTexture, ball}, {g_app.floorColorTexture, floor}, {g_app.floorLightMapTexture, floor}};
    for (const auto& texture : textures) {
        glBindTexture(GL_TEXTURE_2D, texture.first);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, GLfloat(texture.second ? level : 1));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    g_app.maxAnisotropy = level;
}

// Alt+Enter's switch, then messages until the window covers the screen.
bool enterFullScreen(double seconds) {
    platform::Platform& p = platform::current();
    toggleFullScreen();
    const double end = bench::nowSeconds() + seconds;
    platform::Message message;
    while (bench::nowSeconds() < end) {
        while (p.peekMessage(message)) {
            if (message.message == platform::WM_QUIT) return false;
            p.dispatchMessage(message);
        }
        if (g_app.clientWidth == p.screenWidth() && g_app.clientHeight == p.screenHeight() && g_app.active) return true;
        usleep(1000);
    }
    return false;
}

void printTail(const char* name, const bench::Tail& t) {
    std::printf("tail, %-5s %8zu frames: p50 %7.2f ms, p95 %7.2f ms, p99 %7.2f ms, worst %8.1f ms, "
                "over 100 ms: %zu (%.2f per 1000), over 250 ms: %zu\n",
                name, t.frames, t.p50 * 1e3, t.p95 * 1e3, t.p99 * 1e3, t.worst * 1e3, t.over100,
                t.frames ? 1000.0 * double(t.over100) / double(t.frames) : 0.0, t.over250);
}

double processorSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
    onMainThread = true;
    const std::size_t frames = std::size_t(std::max(2, bench::envInt("TARNWICK_PERF_FRAMES", 120)));
    const int rounds = std::max(1, bench::envInt("TARNWICK_PERF_ROUNDS", 8));
    const std::size_t warmup = std::size_t(std::max(0, bench::envInt("TARNWICK_PERF_WARMUP", 60)));
    const double seconds = bench::envInt("TARNWICK_PERF_SECONDS", 0);
    const int anisotropy = bench::envInt("TARNWICK_PERF_ANISOTROPY", 0);
    const bool fullScreen = bench::envInt("TARNWICK_PERF_FULLSCREEN", 0) != 0;
    const bool withFloor = bench::envInt("TARNWICK_PERF_FLOOR", 1) != 0;
    longDrive = std::string(bench::envOr("TARNWICK_PERF_DRIVE", "blocks")) == "long";
    printStalls = bench::envInt("TARNWICK_PERF_STALLS", 0) != 0;
    const bench::PinMode pin = bench::pinModeFromEnvironment();
    tracing = bench::envInt("TARNWICK_PERF_TRACE", 0) != 0;
    if (tracing) {
        void* warm[2];
        backtrace(warm, 2);  // loads the unwinder before any counted call
    }

    if (!bench::enterAssetsFolder()) return 1;
    if (!bench::startProgram(pin)) return 1;
    if (!bench::waitUntilActive(10.0)) {
        std::fprintf(stderr, "the window was never activated\n");
        return 1;
    }
    if (!prepareFloor()) {
        std::fprintf(stderr, "the floor's display lists could not be made\n");
        return 1;
    }
    GLint driverMaximum = 1;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &driverMaximum);
    const std::string anisotropyOn = bench::envOr("TARNWICK_PERF_ANISOTROPY_ON", "all");
    if (anisotropy > 0) setAnisotropy(anisotropy, anisotropyOn);
    if (fullScreen && !enterFullScreen(10.0)) {
        std::fprintf(stderr, "the window never covered the screen\n");
        return 1;
    }
    ours.stamps.reserve(std::max(frames, warmup) + 2);
    ours.poses.reserve(std::max(frames, warmup) + 2);
    ours.places.reserve(std::max(frames, warmup) + 2);
    ours.headings.reserve(std::max(frames, warmup) + 2);
    floorState.stamps.reserve(frames + 2);

    runOurs(warmup, nullptr);
    if (withFloor) runFloor(warmup, nullptr);

    // TARNWICK_PERF_COMPARE=1: one frame of each at the same pose, read
    // back and compared pixel by pixel, to show the floor draws what we draw.
    if (bench::envInt("TARNWICK_PERF_COMPARE", 0) != 0) {
        const std::size_t pixels = std::size_t(g_app.clientWidth) * std::size_t(g_app.clientHeight);
        std::vector<std::uint32_t> mine(pixels), theirs(pixels);
        renderFrame();
        Pose pose{g_camera.projectionMatrix, g_camera.viewMatrix, g_ball.worldMatrix, {}};
        std::copy(lightPosition, lightPosition + 4, pose.light);
        glReadPixels(0, 0, g_app.clientWidth, g_app.clientHeight, GL_RGBA, GL_UNSIGNED_BYTE, mine.data());
        drawFloorFrame(pose);
        glReadPixels(0, 0, g_app.clientWidth, g_app.clientHeight, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < pixels; ++i) differing += mine[i] != theirs[i];
        std::printf("pixels differing between ours and the floor at one pose: %zu of %zu\n", differing, pixels);
    }

    std::vector<double> oursIntervals, floorIntervals;
    oursIntervals.reserve(seconds > 0 ? std::size_t(seconds * 300) : frames * rounds);
    floorIntervals.reserve(oursIntervals.capacity());
    AllocationCounts oursAllocations, floorAllocations;
    double oursSeconds = 0;
    double oursProcessor = 0, floorProcessor = 0;  // the whole process's, every thread
    int round = 0;
    for (; seconds > 0 ? oursSeconds < seconds : round < rounds; ++round) {
        const std::size_t before0 = oursIntervals.size();
        CALLGRIND_ZERO_STATS;
        AllocationCounts before = AllocationCounts::now();
        const double cpuBefore = processorSeconds();
        counting = true;
        runOurs(frames, &oursIntervals);
        counting = false;
        oursProcessor += processorSeconds() - cpuBefore;
        oursAllocations += AllocationCounts::now() - before;
        CALLGRIND_DUMP_STATS_AT("ours");
        for (std::size_t i = before0; i < oursIntervals.size(); ++i) oursSeconds += oursIntervals[i];
        if (!withFloor) continue;

        CALLGRIND_ZERO_STATS;
        before = AllocationCounts::now();
        const double floorCpuBefore = processorSeconds();
        counting = true;
        runFloor(frames, &floorIntervals);
        counting = false;
        floorProcessor += processorSeconds() - floorCpuBefore;
        floorAllocations += AllocationCounts::now() - before;
        CALLGRIND_DUMP_STATS_AT("floor");
    }

    const double oursMedian = bench::median(oursIntervals);
    const double floorMedian = bench::median(floorIntervals);
    const double measured = double(frames) * round;
    // One more frame than intervals is drawn per block; allocations are per
    // drawn frame.
    const double drawn = double(frames + 1) * round;

    std::printf("perf_frame: %d x %d window%s, %dx multisampling, %ldx anisotropy (driver's maximum %d%s), "
                "%ld processors online\n",
                g_app.clientWidth, g_app.clientHeight, g_app.fullScreen ? " (full screen)" : "",
                g_app.multisampleCount, long(g_app.maxAnisotropy), driverMaximum,
                anisotropy > 0 ? (anisotropyOn == "all" ? ", level set by TARNWICK_PERF_ANISOTROPY"
                                                        : anisotropyOn == "ball" ? ", level set on the ball only"
                                                                                 : ", level set on the floor only")
                               : ", the program's choice",
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("drive: %s\n", longDrive ? "long (a circle, then a lap along the edges)" : "blocks of phases");
    std::printf("thread pin: %s\n", bench::pinModeName(pin));
    for (const std::string& line : bench::threadProcessorMasks()) std::printf("  %s\n", line.c_str());
    std::printf("frames measured: %.0f of each, in %d alternating blocks of %zu (ours: %.1f s)\n", measured, round,
                frames, oursSeconds);
    std::printf("median frame, ours:  %8.3f ms  (%.1f frames per second)\n", oursMedian * 1e3, 1.0 / oursMedian);
    std::printf("median frame, floor: %8.3f ms  (%.1f frames per second)\n", floorMedian * 1e3, 1.0 / floorMedian);
    std::printf("ours / floor: %.3f\n", floorMedian > 0 ? oursMedian / floorMedian : 0.0);
    // Processor time is less moved by other work on the machine than the
    // wall clock: the renderer's threads wait for processors, not on them.
    std::printf("processor time per frame (all threads), ours: %.3f ms\n", oursProcessor * 1e3 / drawn);
    if (withFloor) std::printf("processor time per frame (all threads), floor: %.3f ms\n", floorProcessor * 1e3 / drawn);
    printTail("ours", bench::tailOf(oursIntervals));
    if (withFloor) printTail("floor", bench::tailOf(floorIntervals));
    std::printf("heap allocations per frame, ours:  %.2f operator new (main thread), %.2f malloc (main thread), "
                "%.2f malloc (all threads)\n",
                oursAllocations.news / drawn, oursAllocations.main / drawn, oursAllocations.all / drawn);
    std::printf("heap allocations per frame, floor: %.2f operator new (main thread), %.2f malloc (main thread), "
                "%.2f malloc (all threads)\n",
                floorAllocations.news / drawn, floorAllocations.main / drawn, floorAllocations.all / drawn);

    if (tracing) {
        std::printf("main-thread allocations in our frames, by caller (%d kept):\n", traceCount);
        printTraces();
    }

    for (int vk : {'W', 'A', 'S', 'D'}) setKey(vk, false);
    glDeleteLists(floorState.sphereList, 1);
    glDeleteLists(floorState.overlayList, 1);
    bench::stopProgram();
    return 0;
}
