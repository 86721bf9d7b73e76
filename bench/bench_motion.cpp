// One frame of motion as the controls drive it: the ball's update followed
// by the camera's. The per-frame budget is a small fraction of a
// microsecond, with no heap allocation.

#include "math/Vec3.h"
#include "scene/Actor.h"
#include "scene/FollowCamera.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Counts every allocation in the process, so the benchmark can show that a
// frame of motion makes none. The replacements pair malloc with free, which
// g++ cannot see once they are inlined next to a new-expression.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

void BM_BallAndCameraFrame(benchmark::State& state)
{
    Actor ball;
    ball.position = Vec3(0.0f, 21.0f, 0.0f);
    ball.constrainToWorldY = true;
    FollowCamera camera;
    camera.perspective(80.0f, 16.0f / 9.0f, 1.0f);
    camera.lookAt(Vec3(0.0f, 60.0f, 140.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3::WORLD_Y_AXIS);

    // Rolling forwards while turning left: every branch of the update works.
    const float dt = 1.0f / 60.0f;
    const float speed = 60.0f, spinRate = -140.0f, turnRate = 60.0f;

    const long allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        ball.setVelocity(Vec3(0.0f, 0.0f, speed));
        ball.addOrientationRate(turnRate, 0.0f, 0.0f);
        ball.addSpinRate(0.0f, spinRate, 0.0f);
        ball.update(dt);
        camera.pitchRate = 0.0f;
        camera.headingRate = turnRate;
        camera.target = ball.position;
        camera.update(dt);
        benchmark::DoNotOptimize(ball.worldMatrix);
        benchmark::DoNotOptimize(camera.viewMatrix);
        benchmark::ClobberMemory();
    }
    const long allocations = g_allocations.load() - allocationsBefore;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("a frame of motion allocated memory");
}

} // namespace

BENCHMARK(BM_BallAndCameraFrame);

BENCHMARK_MAIN();
