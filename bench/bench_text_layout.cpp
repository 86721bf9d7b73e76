// Per-frame cost of the text overlay's font work: laying out and queuing the
// six-line statistics text and the ten-line help text, and the heap
// allocations made per frame after create (goal: none).
//
// The Layout benchmarks run without a current GL context, where the GL
// dispatch ignores every call, so they measure the font's own work: the pen
// walk, the quad writes and the batch bookkeeping. The Draw benchmark adds a
// real (llvmpipe) context and the draw calls, when a display is reachable.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "app/AppState.h"
#include "gl/gl_font.h"
#include "platform/scripted/scripted_platform.h"
#include "support/glx_test_context.h"
#include "scene/Overlay.h"

// The replaced global allocator below counts every allocation. GCC sees the
// malloc/free pair through new/delete and warns about a mismatch that is not
// there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

platform::ScriptedPlatform& scriptedPlatform()
{
    static platform::ScriptedPlatform scripted;
    static bool installed = [] {
        scripted.setLogPixelsY(96);
        platform::install(&scripted);
        return true;
    }();
    (void)installed;
    return scripted;
}

std::string overlayText(bool help)
{
    AppState state;
    state.helpVisible = help;
    state.framesPerSecond = 1234;
    state.multisampleCount = 8;
    state.maxAnisotropy = 16;
    std::string text;
    composeOverlayText(state, text);
    return text;
}

void runFrames(benchmark::State& state, BitmapFont& font, const std::string& text, bool finish = false)
{
    g_app.clientWidth = 960;
    g_app.clientHeight = 540;
    const char* chars = text.c_str();
    const long before = g_allocations.load();
    for (auto _ : state) {
        font.begin();
        font.setColor(1.0f, 1.0f, 0.0f, 1.0f);
        font.drawText(chars);
        font.end();
        if (finish) glFinish();
        benchmark::DoNotOptimize(font.vertices.data());
        benchmark::ClobberMemory();
    }
    const long allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["chars"] = static_cast<double>(text.size());
}

void BM_LayoutStatisticsText(benchmark::State& state)
{
    scriptedPlatform();
    BitmapFont font;
    if (!font.create("Arial", 10)) {
        state.SkipWithError("no font");
        return;
    }
    runFrames(state, font, overlayText(false));
    font.destroy();
}
BENCHMARK(BM_LayoutStatisticsText);

void BM_LayoutHelpText(benchmark::State& state)
{
    scriptedPlatform();
    BitmapFont font;
    if (!font.create("Arial", 10)) {
        state.SkipWithError("no font");
        return;
    }
    runFrames(state, font, overlayText(true));
    font.destroy();
}
BENCHMARK(BM_LayoutHelpText);

void BM_DrawHelpTextLlvmpipe(benchmark::State& state)
{
    scriptedPlatform();
    if (!createOffscreenTestContext(960, 540)) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    {
        BitmapFont font;
        if (font.create("Arial", 10)) {
            runFrames(state, font, overlayText(true), true);
        } else {
            state.SkipWithError("no font");
        }
        font.destroy();
    }
    destroyOffscreenTestContext();
}
BENCHMARK(BM_DrawHelpTextLlvmpipe);

}  // namespace

BENCHMARK_MAIN();
