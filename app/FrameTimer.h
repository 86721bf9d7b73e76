#pragma once
// The smoothed frame time and the frame-rate counter.
//
// All motion is scaled by the frame time, so it is smoothed: the mean of up
// to 50 recent intervals, each accepted only when it lies within one second
// of the previous mean (the first interval after a pause is left out).

#include <cstdint>

class FrameTimer {
public:
    static constexpr std::int32_t MAX_SAMPLES = 50;

    // Reads the counter once and returns the smoothed frame time in seconds.
    // Call exactly once per produced frame.
    float elapsedSeconds();

    std::int64_t frequency = 0;     // counter ticks per second
    float secondsPerCount = 0.0f;   // 1 / frequency
    std::int64_t lastCount = 0;     // counter value of the previous call
    float samples[MAX_SAMPLES] = {};  // accepted intervals in seconds, newest first
    std::int32_t sampleCount = 0;   // valid entries at the front of samples
    float averageSeconds = 0.0f;    // the previous result
    bool initialized = false;
};

extern FrameTimer g_frameTimer;

// The frame-rate counter: smoothed seconds and frames since the last
// publication into AppState::framesPerSecond.
extern float fpsSeconds;
extern std::int32_t fpsFrameCount;

// Advances the counter by one frame of the given smoothed time.
void countFrameRate(float smoothedSeconds);
