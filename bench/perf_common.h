#pragma once
// Shared by the plain benchmark programs: a monotonic clock, the program's
// own start-up path up to a shown window, and the processor masks of the
// process's threads.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/ProcessorAffinity.h"
#include "platform/Platform.h"

namespace bench {

inline double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The tail of a set of frame times (seconds): nearest-rank percentiles, the
// worst, and the counts over 100 ms and over 250 ms.
struct Tail {
    std::size_t frames = 0;
    double p50 = 0, p95 = 0, p99 = 0, worst = 0;
    std::size_t over100 = 0, over250 = 0;
};

inline Tail tailOf(std::vector<double> values) {
    Tail t;
    t.frames = values.size();
    if (values.empty()) return t;
    std::sort(values.begin(), values.end());
    auto rank = [&](double q) {
        std::size_t k = std::size_t(q * double(values.size()) + 0.999999);
        return values[std::min(values.size(), std::max<std::size_t>(k, 1)) - 1];
    };
    t.p50 = median(values);
    t.p95 = rank(0.95);
    t.p99 = rank(0.99);
    t.worst = values.back();
    for (double v : values) {
        t.over100 += v > 0.100;
        t.over250 += v > 0.250;
    }
    return t;
}

inline const char* envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

inline int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? std::atoi(value) : fallback;
}

// Where the thread pin goes: "after" the context exists (as the program
// does), "before" it (the old order), or "none".
enum class PinMode { AfterContext, BeforeContext, Unpinned };

inline PinMode pinModeFromEnvironment() {
    const std::string mode = envOr("TARNWICK_PERF_PIN", "after");
    if (mode == "before") return PinMode::BeforeContext;
    if (mode == "none") return PinMode::Unpinned;
    return PinMode::AfterContext;
}

inline const char* pinModeName(PinMode mode) {
    switch (mode) {
    case PinMode::BeforeContext: return "before the context";
    case PinMode::Unpinned: return "none";
    default: return "after the context (as the program)";
    }
}

// Works from the folder the textures are in, as the program does.
inline bool enterAssetsFolder() {
    if (chdir(TARNWICK_ASSETS_DIR) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", TARNWICK_ASSETS_DIR);
        return false;
    }
    return true;
}

// The program's start-up up to the shown, active window: the steps of
// runApplication before its loop, with the pin placed as asked.
inline bool startProgram(PinMode pin) {
    platform::Platform* backend = platform::createSdlPlatform();
    platform::install(backend);
    const char* reason = nullptr;
    if (!backend->initialize(&reason)) {
        std::fprintf(stderr, "no display: %s\n", reason ? reason : "?");
        return false;
    }
    platform::Platform& p = platform::current();
    static platform::WindowClass windowClass;
    windowClass.style = platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_OWNDC;
    windowClass.windowProc = windowProc;
    windowClass.className = MAIN_WINDOW_CLASS;
    if (!p.registerClass(windowClass)) return false;
    g_app.window = createMainWindow(windowClass);
    if (g_app.window == 0) return false;
    if (pin == PinMode::BeforeContext) pinThreadToOneProcessor();
    if (!initApplication()) return false;
    if (pin == PinMode::AfterContext) pinThreadToOneProcessor();
    p.showWindow(g_app.window, platform::SW_SHOWNORMAL);
    p.updateWindow(g_app.window);
    return true;
}

// Drains messages until the window is active (at most `seconds`).
inline bool waitUntilActive(double seconds) {
    platform::Platform& p = platform::current();
    const double end = nowSeconds() + seconds;
    platform::Message message;
    while (!g_app.active && nowSeconds() < end) {
        while (p.peekMessage(message)) {
            if (message.message == platform::WM_QUIT) return false;
            p.dispatchMessage(message);
        }
        if (!g_app.active) usleep(1000);
    }
    return g_app.active;
}

inline void stopProgram() {
    shutdownApplication();
    platform::Platform& p = platform::current();
    p.destroyWindow(g_app.window);
    g_app.window = 0;
    p.unregisterClass(MAIN_WINDOW_CLASS);
    p.shutdown();
}

// The processors the threads of this process may run on, grouped: one line
// per thread name (digits at its end dropped, so "llvmpipe-3" counts as
// "llvmpipe-") and processor list, with the number of such threads. The main
// thread is named "main".
inline std::vector<std::string> threadProcessorMasks() {
    std::vector<std::pair<std::string, int>> groups;
    const std::string self = std::to_string(getpid());
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const std::string base = std::string("/proc/self/task/") + entry->d_name;
            std::string name = "?";
            if (FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
                char text[64] = "";
                if (std::fgets(text, sizeof text, f)) name = std::string(text, std::strcspn(text, "\n"));
                std::fclose(f);
            }
            if (self == entry->d_name) name = "main";
            while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
            std::string allowed = "?";
            if (FILE* f = std::fopen((base + "/status").c_str(), "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, f)) {
                    if (std::strncmp(line, "Cpus_allowed_list:", 18) != 0) continue;
                    allowed = line + 18;
                    allowed.erase(0, allowed.find_first_not_of(" \t"));
                    allowed.erase(allowed.find_last_not_of(" \t\n") + 1);
                }
                std::fclose(f);
            }
            const std::string key = "thread " + name + " on processors " + allowed;
            bool found = false;
            for (auto& group : groups)
                if (group.first == key) found = ++group.second;
            if (!found) groups.emplace_back(key, 1);
        }
        closedir(tasks);
    }
    std::vector<std::string> lines;
    for (const auto& group : groups) lines.push_back(std::to_string(group.second) + " x " + group.first);
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace bench
