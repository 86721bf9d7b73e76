// Start-up benchmark: time from the start of the process to its first
// presented frame, for the program and for a bare window (bare_window: Xlib,
// GLX, one clear, one swap), started alternately in one run; prints the
// medians, their ratio and the program's start-up step by step.
//
// Without arguments this is the driver: it starts itself with "ours" and
// bare_window (from its own folder) in turn, each a fresh process timed from
// just before the fork. With "ours" it is the program's own start-up: the
// steps of runApplication (platform, window, initApplication, pin, show) and
// the real loop up to its first swap. The breakdown comes from a few library
// calls this program wraps and time-stamps (the X connection, SDL's start,
// window, context, font and texture calls, JPEG decoding, the floor's list);
// each wrapper hands the call on unchanged. The steps follow one another, so
// they add up to the whole, from the process's start to the first frame.
//
// With "ours-probe" it is the same start-up with the backend making the
// multisample probe window and its context, as it did before GLX was asked
// without a context; the driver runs it too, for the figure beside ours.
//
// Environment: TARNWICK_STARTUP_ROUNDS (default 7), TARNWICK_STARTUP_VERBOSE=1
// prints every time-stamped call of the last round.

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <SDL.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "bench/perf_common.h"
#include "platform/linux/sdl_platform.h"
#include "scene/Scene.h"

// --- Time-stamped library calls ------------------------------------------------------

namespace {

struct Event {
    const char* name;
    double start;
    double end;
};
constexpr int MAX_EVENTS = 1024;
Event events[MAX_EVENTS];
int eventCount = 0;
bool recording = false;

struct Stamp {
    const char* name;
    double start = bench::nowSeconds();
    explicit Stamp(const char* n) : name(n) {}
    ~Stamp() {
        if (recording && eventCount < MAX_EVENTS) events[eventCount++] = Event{name, start, bench::nowSeconds()};
    }
};

// Calls too many to list one by one: counted, with their summed time.
struct Tally {
    const char* name;
    long calls = 0;
    double seconds = 0.0;
};
Tally attributeTally{"glXGetFBConfigAttrib"};
Tally visualTally{"glXGetVisualFromFBConfig"};

struct TallyStamp {
    Tally& tally;
    double start = bench::nowSeconds();
    explicit TallyStamp(Tally& t) : tally(t) {}
    ~TallyStamp() {
        if (!recording) return;
        ++tally.calls;
        tally.seconds += bench::nowSeconds() - start;
    }
};

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static auto real = next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    Stamp stamp("SDL_CreateWindow");
    return real(title, x, y, w, h, flags);
}

void SDL_DestroyWindow(SDL_Window* window) {
    static auto real = next<void (*)(SDL_Window*)>("SDL_DestroyWindow");
    Stamp stamp("SDL_DestroyWindow");
    real(window);
}

GLXFBConfig* glXGetFBConfigs(Display* display, int screen, int* count) {
    static auto real = next<GLXFBConfig* (*)(Display*, int, int*)>("glXGetFBConfigs");
    Stamp stamp("glXGetFBConfigs");
    return real(display, screen, count);
}

int glXGetFBConfigAttrib(Display* display, GLXFBConfig config, int attribute, int* value) {
    static auto real = next<int (*)(Display*, GLXFBConfig, int, int*)>("glXGetFBConfigAttrib");
    TallyStamp stamp(attributeTally);
    return real(display, config, attribute, value);
}

XVisualInfo* glXGetVisualFromFBConfig(Display* display, GLXFBConfig config) {
    static auto real = next<XVisualInfo* (*)(Display*, GLXFBConfig)>("glXGetVisualFromFBConfig");
    TallyStamp stamp(visualTally);
    return real(display, config);
}

GLXContext glXCreateNewContext(Display* display, GLXFBConfig config, int type, GLXContext share, Bool direct) {
    static auto real = next<GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool)>("glXCreateNewContext");
    Stamp stamp("glXCreateNewContext");
    return real(display, config, type, share, direct);
}

Bool glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
    static auto real = next<Bool (*)(Display*, GLXDrawable, GLXContext)>("glXMakeCurrent");
    Stamp stamp(context != nullptr ? "glXMakeCurrent" : "glXMakeCurrent(none)");
    return real(display, drawable, context);
}

void glXDestroyContext(Display* display, GLXContext context) {
    static auto real = next<void (*)(Display*, GLXContext)>("glXDestroyContext");
    Stamp stamp("glXDestroyContext");
    real(display, context);
}

FcPattern* FcPatternCreate(void) {
    static auto real = next<FcPattern* (*)(void)>("FcPatternCreate");
    Stamp stamp("FcPatternCreate");
    return real();
}

void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structSize) {
    static auto real = next<void (*)(j_decompress_ptr, int, size_t)>("jpeg_CreateDecompress");
    Stamp stamp("jpeg_CreateDecompress");
    real(cinfo, version, structSize);
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
    static auto real = next<boolean (*)(j_decompress_ptr)>("jpeg_start_decompress");
    Stamp stamp("jpeg_start_decompress");
    return real(cinfo);
}

boolean jpeg_finish_decompress(j_decompress_ptr cinfo) {
    static auto real = next<boolean (*)(j_decompress_ptr)>("jpeg_finish_decompress");
    Stamp stamp("jpeg_finish_decompress");
    return real(cinfo);
}

GLint gluBuild2DMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        const void* data) {
    static auto real =
        next<GLint (*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>("gluBuild2DMipmaps");
    Stamp stamp("gluBuild2DMipmaps");
    return real(target, components, width, height, format, type, data);
}

// The scene's own steps are found by the library calls that begin and end
// them: the font's fontconfig match and atlas upload, each texture's decoder
// and its uploads (one glTexImage2D a mipmap level), the floor's list.
FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    static auto real = next<FcPattern* (*)(FcConfig*, FcPattern*, FcResult*)>("FcFontMatch");
    Stamp stamp("FcFontMatch");
    return real(config, pattern, result);
}

void glGenTextures(GLsizei n, GLuint* textures) {
    static auto real = next<void (*)(GLsizei, GLuint*)>("glGenTextures");
    Stamp stamp("glGenTextures");
    real(n, textures);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    static auto real =
        next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
    Stamp stamp("glTexImage2D");
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}

GLuint glGenLists(GLsizei range) {
    static auto real = next<GLuint (*)(GLsizei)>("glGenLists");
    Stamp stamp("glGenLists");
    return real(range);
}

// The platform's start: the program's own X connection (for its message when
// there is no display), SDL's video start, the hidden window through which
// SDL's connection is reached.
Display* XOpenDisplay(const char* name) {
    static auto real = next<Display* (*)(const char*)>("XOpenDisplay");
    Stamp stamp("XOpenDisplay");
    return real(name);
}

int SDL_Init(Uint32 flags) {
    static auto real = next<int (*)(Uint32)>("SDL_Init");
    Stamp stamp("SDL_Init");
    return real(flags);
}

}  // extern "C"

namespace {

// --- The program's start-up ("ours") ----------------------------------------------------

double firstDrawStart = 0.0;

void drawFirstFrame() {
    firstDrawStart = bench::nowSeconds();
    renderFrame();
    platform::current().postQuitMessage(0);
}

// Finds the n-th (from 1) event of a name from index `from` on; -1 if none.
int findEvent(const char* name, int n = 1, int from = 0) {
    for (int i = from; i < eventCount; ++i)
        if (std::strcmp(events[i].name, name) == 0 && --n == 0) return i;
    return -1;
}

// The backend as the program had it before GLX chose the multisample format
// without a context: the probe window and its context every time.
class ProbingPlatform : public platform::SdlPlatform {
public:
    platform::PfnChoosePixelFormatARB contextFreeMultisampleChooser() override { return nullptr; }
};

int runOurs(bool withProbe) {
    const double mainStart = bench::nowSeconds();
    std::printf("main %.9f\n", mainStart);
    if (!bench::enterAssetsFolder()) return 1;

    recording = true;
    platform::Platform* backend = withProbe ? new ProbingPlatform() : platform::createSdlPlatform();
    platform::install(backend);
    const char* reason = nullptr;
    if (!backend->initialize(&reason)) return 1;
    const double initialized = bench::nowSeconds();

    platform::Platform& p = platform::current();
    platform::WindowClass windowClass;
    windowClass.style = platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_OWNDC;
    windowClass.windowProc = windowProc;
    windowClass.className = MAIN_WINDOW_CLASS;
    if (!p.registerClass(windowClass)) return 1;
    g_app.window = createMainWindow(windowClass);
    if (g_app.window == 0) return 1;
    const double windowMade = bench::nowSeconds();

    const int applicationFirst = eventCount;
    const bool started = initApplication();
    recording = false;
    const double applicationReady = bench::nowSeconds();
    if (!started) return 1;

    pinThreadToOneProcessor();
    p.showWindow(g_app.window, platform::SW_SHOWNORMAL);
    p.updateWindow(g_app.window);
    runMessageLoop(drawFirstFrame);
    glFinish();
    const double presented = bench::nowSeconds();
    std::printf("presented %.9f\n", presented);
    std::printf("samples %d\n", int(g_app.multisampleCount));

    // The breakdown: every step from main to the first presented frame, each
    // beginning where the one before it ended, so that they add up to the
    // whole; "of which" rows are parts of the step above them.
    auto step = [](const std::string& name, double from, double to) {
        std::printf("step %s %.3f\n", name.c_str(), (to - from) * 1e3);
    };
    auto sum = [](const char* name, int from, int to) {
        double total = 0.0;
        for (int i = from; i < to; ++i)
            if (std::strcmp(events[i].name, name) == 0) total += events[i].end - events[i].start;
        return total;
    };

    // The platform: the program's own X connection (it tells the user which
    // display could not be reached), SDL's video start, then the hidden
    // window that hands over SDL's connection.
    step("platform (X connection, SDL video, SDL's connection)", mainStart, initialized);
    const int ownConnection = findEvent("XOpenDisplay");
    const int sdlInit = findEvent("SDL_Init");
    if (ownConnection >= 0) step("  of which the program's own X connection", events[ownConnection].start, events[ownConnection].end);
    if (sdlInit >= 0) step("  of which SDL_Init (video)", events[sdlInit].start, events[sdlInit].end);
    step("main window (hidden, centred)", initialized, windowMade);

    // Inside initApplication: the multisample negotiation first (where the
    // window system needs a context for it, with the probe's window and
    // context, made and torn down); then the main window gets its format (its
    // X window made anew with the format's visual), a context, and makes it
    // current; then the scene: the font, each texture, the floor's list.
    const int font = findEvent("FcPatternCreate", 1, applicationFirst);
    int mainContext = -1, mainCurrent = -1, contexts = 0;
    for (int i = applicationFirst; i < font; ++i) {
        if (std::strcmp(events[i].name, "glXCreateNewContext") == 0) mainContext = i, ++contexts;
        if (std::strcmp(events[i].name, "glXMakeCurrent") == 0) mainCurrent = i;
    }
    int formatSet = -1;  // the main window's X window made anew with its format's visual
    for (int i = applicationFirst; i < mainContext; ++i)
        if (std::strcmp(events[i].name, "SDL_CreateWindow") == 0) formatSet = i;
    const int floorList = findEvent("glGenLists", 1, applicationFirst);
    int decoders[3];
    for (int k = 0; k < 3; ++k) decoders[k] = findEvent("jpeg_CreateDecompress", k + 1, applicationFirst);
    const bool found = font >= 0 && mainContext >= 0 && mainCurrent > mainContext && formatSet >= 0 &&
                       floorList > decoders[2] && decoders[0] > font && decoders[1] > decoders[0] &&
                       decoders[2] > decoders[1];
    if (!found) {
        std::printf("step initApplication (its calls not found) %.3f\n", (applicationReady - windowMade) * 1e3);
    } else {
        const int configurations = findEvent("glXGetFBConfigs", 1, applicationFirst);
        step(contexts > 1 ? "negotiation (probe window and context)" : "negotiation (no probe: GLX without a context)",
             windowMade, events[formatSet].start);
        if (configurations >= 0 && configurations < formatSet)
            step("  of which the configuration list", events[configurations].start, events[configurations].end);
        if (contexts > 1) {
            const int probe = findEvent("glXCreateNewContext", 1, applicationFirst);
            step("  of which the probe's context", events[probe].start, events[probe].end);
        }
        step("context (format, context, current)", events[formatSet].start, events[mainCurrent].end);
        step("  of which the context", events[mainContext].start, events[mainContext].end);
        step("  of which making it current", events[mainCurrent].start, events[mainCurrent].end);
        step("vsync, anisotropy, extension test", events[mainCurrent].end, events[font].start);

        // Each piece of the scene ends with its last upload: the font with
        // its atlas, a texture with its smallest mipmap level.
        auto lastUpload = [](int from, int to) {
            int last = -1;
            for (int i = from; i < to; ++i)
                if (std::strcmp(events[i].name, "glTexImage2D") == 0 || std::strcmp(events[i].name, "gluBuild2DMipmaps") == 0)
                    last = i;
            return last;
        };
        const int fontUpload = lastUpload(font, decoders[0]);
        const double fontEnd = fontUpload >= 0 ? events[fontUpload].end : events[decoders[0]].start;
        step("font (match, rasterise, atlas)", events[font].start, fontEnd);
        const int match = findEvent("FcFontMatch", 1, font);
        if (match >= 0 && match < decoders[0]) step("  of which fontconfig's match", events[font].start, events[match].end);
        const int atlas = findEvent("glGenTextures", 1, font);
        if (atlas >= 0 && atlas < decoders[0] && fontUpload >= 0)
            step("  of which the atlas upload", events[atlas].start, fontEnd);

        static const char* const names[] = {"ball_color_map.jpg", "floor_color_map.jpg", "floor_light_map.jpg"};
        double pieceStart = fontEnd;
        for (int k = 0; k < 3; ++k) {
            const int to = k < 2 ? decoders[k + 1] : floorList;
            const int upload = lastUpload(decoders[k], to);
            const int decoded = findEvent("jpeg_finish_decompress", 1, decoders[k]);
            const int texture = findEvent("glGenTextures", 1, decoders[k]);
            const double end = upload >= 0 ? events[upload].end : events[to].start;
            step(std::string("texture ") + names[k], pieceStart, end);
            if (decoded >= 0 && decoded < to)
                step(std::string("  of which the file and its decoding, ") + names[k], pieceStart, events[decoded].end);
            if (texture >= 0 && texture < to && upload >= 0) {
                step(std::string("  of which the mipmaps and their upload, ") + names[k], events[texture].start, end);
                step(std::string("    of which the driver's glTexImage2D, ") + names[k], 0.0,
                     sum("glTexImage2D", texture, to));
            }
            pieceStart = end;
        }
        step("floor list, quadric, poses", pieceStart, applicationReady);
    }
    step("show, activation, first frame begun", applicationReady, firstDrawStart);
    step("first frame (render, swap)", firstDrawStart, presented);
    if (bench::envInt("TARNWICK_STARTUP_VERBOSE", 0) != 0) {
        for (int i = 0; i < eventCount; ++i)
            std::printf("call %-22s at %8.3f ms for %8.3f ms\n", events[i].name, (events[i].start - mainStart) * 1e3,
                        (events[i].end - events[i].start) * 1e3);
        for (const Tally* tally : {&attributeTally, &visualTally})
            std::printf("call %s: %ld calls, %.3f ms in all\n", tally->name, tally->calls, tally->seconds * 1e3);
    }
    std::fflush(stdout);
    bench::stopProgram();
    return 0;
}

// --- The driver -----------------------------------------------------------------------------

struct Run {
    bool ok = false;
    double total = 0.0;   // fork to presented
    double toMain = 0.0;  // fork to main
    int samples = 0;      // the program's negotiated sample count
    std::vector<std::pair<std::string, double>> steps;
    std::string verbose;
};

Run start(const std::string& program, const char* mode) {
    Run run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    const double forked = bench::nowSeconds();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(program.c_str(), program.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    double mainAt = 0.0, presentedAt = 0.0;
    std::size_t pos = 0;
    while (pos < output.size()) {
        std::size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("main ", 0) == 0) mainAt = std::atof(line.c_str() + 5);
        if (line.rfind("presented ", 0) == 0) presentedAt = std::atof(line.c_str() + 10);
        if (line.rfind("step ", 0) == 0) {
            const std::size_t last = line.rfind(' ');
            run.steps.emplace_back(line.substr(5, last - 5), std::atof(line.c_str() + last + 1));
        }
        if (line.rfind("call ", 0) == 0) run.verbose += line + "\n";
        if (line.rfind("samples ", 0) == 0) run.samples = std::atoi(line.c_str() + 8);
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && presentedAt > 0.0;
    run.total = presentedAt - forked;
    run.toMain = mainAt - forked;
    run.steps.insert(run.steps.begin(), {"process start to main (loader, libraries)", run.toMain * 1e3});
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0) return runOurs(false);
    if (argc > 1 && std::strcmp(argv[1], "ours-probe") == 0) return runOurs(true);

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    const std::string folder = std::string(self).substr(0, std::string(self).rfind('/'));
    const std::string bare = folder + "/bare_window";
    const int rounds = std::max(1, bench::envInt("TARNWICK_STARTUP_ROUNDS", 7));

    // The bare window twice: with a plain format, and with the sample count
    // the program negotiated (learnt from its first run), which shows what
    // multisampling itself costs the driver.
    std::vector<double> oursTotals, bareTotals, oursToMain, bareToMain, msaaTotals, probeTotals;
    int samples = 0;
    std::vector<std::string> stepOrder;
    std::map<std::string, std::vector<double>> steps;
    std::vector<std::string> msaaStepOrder;  // the bare multisampled window's
    std::map<std::string, std::vector<double>> msaaSteps;
    std::string verbose;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always finds the other's
        // files freshly cached.
        for (int turn = 0; turn < 4; ++turn) {
            // 0 ours, 1 bare, 2 bare multisampled, 3 ours with the probe window
            const int kind = (round + turn) % 4;
            if (kind == 2 && samples <= 1) continue;
            const bool oursTurn = kind == 0;
            const std::string sampleText = std::to_string(samples);
            const Run run = oursTurn    ? start(self, "ours")
                            : kind == 1 ? start(bare, nullptr)
                            : kind == 2 ? start(bare, sampleText.c_str())
                                        : start(self, "ours-probe");
            if (!run.ok) {
                std::fprintf(stderr, "perf_startup: the %s run failed\n", oursTurn ? "program's" : "bare window's");
                return 1;
            }
            if (oursTurn) samples = run.samples;
            if (kind == 2) {
                for (const auto& entry : run.steps) {
                    if (!msaaSteps.count(entry.first)) msaaStepOrder.push_back(entry.first);
                    msaaSteps[entry.first].push_back(entry.second);
                }
            }
            if (kind == 2 || kind == 3) {
                (kind == 2 ? msaaTotals : probeTotals).push_back(run.total);
                continue;
            }
            (oursTurn ? oursTotals : bareTotals).push_back(run.total);
            (oursTurn ? oursToMain : bareToMain).push_back(run.toMain);
            if (!oursTurn) continue;
            for (const auto& entry : run.steps) {
                if (!steps.count(entry.first)) stepOrder.push_back(entry.first);
                steps[entry.first].push_back(entry.second);
            }
            verbose = run.verbose;
        }
    }

    const double oursMedian = bench::median(oursTotals);
    const double bareMedian = bench::median(bareTotals);
    std::printf("perf_startup: %d rounds, %ld processors online; process start to first presented frame, median\n",
                rounds, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  ours:        %8.1f ms  (of which %.1f ms to main)\n", oursMedian * 1e3,
                bench::median(oursToMain) * 1e3);
    std::printf("  bare window: %8.1f ms  (of which %.1f ms to main)\n", bareMedian * 1e3,
                bench::median(bareToMain) * 1e3);
    std::printf("  ours / bare: %.2f\n", bareMedian > 0 ? oursMedian / bareMedian : 0.0);
    if (!msaaTotals.empty()) {
        const double msaaMedian = bench::median(msaaTotals);
        std::printf("  bare window, %dx multisampled like ours: %.1f ms; ours / that: %.2f\n", samples,
                    msaaMedian * 1e3, oursMedian / msaaMedian);
    }
    if (!probeTotals.empty()) {
        std::printf("  ours with the probe window and context (as before): %.1f ms; ours / that: %.2f\n",
                    bench::median(probeTotals) * 1e3, oursMedian / bench::median(probeTotals));
    }
    // A user feels the slowest start as much as the usual one.
    auto slowest = [](const std::vector<double>& totals) {
        return totals.empty() ? 0.0 : *std::max_element(totals.begin(), totals.end()) * 1e3;
    };
    std::printf("  slowest round: ours %.1f ms, bare %.1f ms, bare multisampled %.1f ms, ours with the probe %.1f ms\n",
                slowest(oursTotals), slowest(bareTotals), slowest(msaaTotals), slowest(probeTotals));
    if (!msaaTotals.empty() && slowest(msaaTotals) > 0)
        std::printf("  slowest ours / slowest bare multisampled: %.2f\n", slowest(oursTotals) / slowest(msaaTotals));
    std::printf("our start-up by step, ms: median, slowest\n");
    for (const std::string& name : stepOrder) {
        const std::vector<double>& values = steps[name];
        std::printf("  %8.1f %8.1f  %s\n", bench::median(values), *std::max_element(values.begin(), values.end()),
                    name.c_str());
    }
    if (!msaaStepOrder.empty()) {
        std::printf("the bare %dx multisampled window by step, ms: median, slowest\n", samples);
        for (const std::string& name : msaaStepOrder) {
            const std::vector<double>& values = msaaSteps[name];
            std::printf("  %8.1f %8.1f  %s\n", bench::median(values), *std::max_element(values.begin(), values.end()),
                        name.c_str());
        }
    }
    if (bench::envInt("TARNWICK_STARTUP_VERBOSE", 0) != 0) std::printf("%s", verbose.c_str());
    return 0;
}
