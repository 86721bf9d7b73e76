#include "app/FrameTimer.h"

#include <cmath>
#include <cstring>

#include "app/AppState.h"
#include "platform/Platform.h"

FrameTimer g_frameTimer;

float fpsSeconds = 0.0f;
std::int32_t fpsFrameCount = 0;

float FrameTimer::elapsedSeconds() {
    platform::Platform& system = platform::current();
    if (!initialized) {
        initialized = true;
        frequency = system.queryPerformanceFrequency();
        lastCount = system.queryPerformanceCounter();
        secondsPerCount = static_cast<float>(1.0 / static_cast<double>(frequency));
    }

    const std::int64_t count = system.queryPerformanceCounter();
    const std::int64_t ticks = count - lastCount;
    lastCount = count;

    const float elapsed = static_cast<float>(ticks) * secondsPerCount;
    const float deviation = std::fabs(elapsed - averageSeconds);

    // A NaN deviation fails this test too, so it never enters the history.
    if (deviation < 1.0f) {
        std::memmove(&samples[1], &samples[0], (MAX_SAMPLES - 1) * sizeof(float));
        samples[0] = elapsed;
        if (sampleCount < MAX_SAMPLES) {
            ++sampleCount;
        }
    }

    // Re-summed in order every call so the result never drifts from the
    // samples it claims to average.
    float sum = 0.0f;
    for (std::int32_t i = 0; i < sampleCount; ++i) {
        sum += samples[i];
    }
    if (sampleCount > 0) {
        sum /= static_cast<float>(sampleCount);
    }
    averageSeconds = sum;
    return averageSeconds;
}

void countFrameRate(float smoothedSeconds) {
    fpsSeconds += smoothedSeconds;
    if (fpsSeconds > 1.0f) {
        // The excess over one second is dropped and this frame is not counted.
        fpsSeconds = 0.0f;
        g_app.framesPerSecond = fpsFrameCount;
        fpsFrameCount = 0;
    } else {
        ++fpsFrameCount;
    }
}
