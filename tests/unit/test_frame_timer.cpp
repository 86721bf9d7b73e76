// The smoothed frame time, the frame-rate counter and the processor binding,
// fed by the scripted platform's manual counter and processor masks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <cstring>
#include <vector>

#include "app/AppState.h"
#include "app/FrameTimer.h"
#include "app/ProcessorAffinity.h"
#include "platform/scripted/scripted_platform.h"

namespace {

// A power of two, so that tick counts of whole and half seconds convert to
// floats exactly and boundary cases land where they are meant to.
constexpr std::int64_t FREQUENCY = std::int64_t(1) << 20;

// Drives one timer from a counter that moves only when a test moves it. The first reading is taken
// in SetUp, after the platform is installed, so each test begins with one sample of 0 in the
// history and secondsPerCount already known.
class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.setPerformanceFrequency(FREQUENCY);
        platform.setCounter(now);
        platform::install(&platform);
        // The set-up reads the counter twice at the same instant: an interval
        // of 0 is the first sample.
        timer.elapsedSeconds();
    }
    void TearDown() override { platform::install(nullptr); }

    // One frame of the given length; returns the smoothed time.
    float frame(double seconds) {
        // Time is kept in whole ticks, and each length is rounded to the nearest tick before it is
        // added.
        now += std::llround(seconds * double(FREQUENCY));
        platform.setCounter(now);
        return timer.elapsedSeconds();
    }
    // Only the last frame's smoothed time is returned.
    float frames(double seconds, int count) {
        float result = 0.0f;
        for (int i = 0; i < count; ++i) result = frame(seconds);
        return result;
    }
    // The interval as the timer measures it.
    float measured(double seconds) const {
        // This repeats the timer's own arithmetic, rounded ticks as a float times secondsPerCount,
        // so that samples can be compared for equality and need no tolerance.
        return float(std::llround(seconds * double(FREQUENCY))) * timer.secondsPerCount;
    }

    // The member shares its name with the namespace. platform::install still finds the namespace,
    // because the lookup of a name before :: ignores objects.
    platform::ScriptedPlatform platform;
    FrameTimer timer;
    // At this size a float moves in steps of 512 ticks, so intervals come out exact only when the
    // counts are subtracted before the conversion to float.
    std::int64_t now = 5'000'000'000;
};

TEST(FrameTimerFirstCall, ReturnsTheSetUpIntervalAsTheFirstSample) {
    platform::ScriptedPlatform platform;
    platform.setPerformanceFrequency(1'000'000);
    platform.setCounter(7'000'000);
    platform.setCounterStep(3);  // the counter moves 3 ticks between the two reads
    platform::install(&platform);

    FrameTimer timer;
    const float first = timer.elapsedSeconds();

    EXPECT_TRUE(timer.initialized);
    EXPECT_EQ(timer.frequency, 1'000'000);
    EXPECT_EQ(timer.secondsPerCount, float(1.0 / 1'000'000.0));
    // The first call reads the counter once to set up and once to measure, and the step of 3
    // between those reads becomes the first sample.
    EXPECT_EQ(first, 3.0f * timer.secondsPerCount);
    EXPECT_EQ(timer.sampleCount, 1);
    EXPECT_EQ(platform.count("queryPerformanceFrequency"), 1u);
    EXPECT_EQ(platform.count("queryPerformanceCounter"), 2u);

    timer.elapsedSeconds();
    EXPECT_EQ(platform.count("queryPerformanceFrequency"), 1u) << "the frequency is read once";
    EXPECT_EQ(platform.count("queryPerformanceCounter"), 3u) << "one reading per later call";
    platform::install(nullptr);
}

struct AcceptanceCase {
    const char* name;
    double steadySeconds;  // fills the whole history
    double probeSeconds;
    bool accepted;
};
void PrintTo(const AcceptanceCase& c, std::ostream* os) { *os << c.name; }

class FrameTimerAcceptance : public FrameTimerTest, public ::testing::WithParamInterface<AcceptanceCase> {};

TEST_P(FrameTimerAcceptance, AcceptsOnlyIntervalsWithinOneSecondOfTheMean) {
    const AcceptanceCase& c = GetParam();
    // Fifty frames push out the zero sample from SetUp, so the mean rests on the steady length
    // alone.
    const float mean = frames(c.steadySeconds, FrameTimer::MAX_SAMPLES);
    ASSERT_EQ(timer.sampleCount, FrameTimer::MAX_SAMPLES);
    float before[FrameTimer::MAX_SAMPLES];
    std::memcpy(before, timer.samples, sizeof before);

    const float result = frame(c.probeSeconds);

    EXPECT_EQ(timer.sampleCount, FrameTimer::MAX_SAMPLES);
    if (c.accepted) {
        EXPECT_EQ(timer.samples[0], measured(c.probeSeconds));
        // An accepted interval enters at index 0 and the others move one place along, which drops
        // the oldest.
        EXPECT_EQ(std::memcmp(&timer.samples[1], &before[0], (FrameTimer::MAX_SAMPLES - 1) * sizeof(float)), 0);
        EXPECT_NE(result, mean);
    } else {
        EXPECT_EQ(result, mean) << "a discarded interval returns the previous mean";
        EXPECT_EQ(std::memcmp(timer.samples, before, sizeof before), 0) << "and leaves the history alone";
    }
}

// The limit is strict. Against a mean of 0.5 an interval of 1.5 is exactly one second away and is
// discarded, while one tick less is accepted. Half a second is 2^19 ticks, exact in a float, so
// the boundary is not blurred by rounding.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTimerAcceptance,
    ::testing::Values(AcceptanceCase{"PauseOfFiveSeconds", 0.01, 5.0, false},
                      AcceptanceCase{"DeviationOf089", 0.01, 0.9, true},
                      AcceptanceCase{"DeviationExactlyOne", 0.5, 1.5, false},
                      AcceptanceCase{"DeviationJustBelowOne", 0.5, 1.5 - 1.0 / double(FREQUENCY), true}),
    [](const ::testing::TestParamInfo<AcceptanceCase>& info) { return std::string(info.param.name); });

TEST_F(FrameTimerTest, AcceptedLongIntervalStaysInTheMeanUntilFiftyNewerSamples) {
    const float steady = frames(0.01, FrameTimer::MAX_SAMPLES);
    // 0.9 is 0.89 from the mean, so it is accepted and then weighs on the next results.
    frame(0.9);
    const float withLong = frames(0.01, FrameTimer::MAX_SAMPLES - 1);
    // After 49 newer samples the long one sits in the last slot. One more frame drops it, and the
    // history again holds the same fifty values, so the mean matches exactly.
    EXPECT_EQ(timer.samples[FrameTimer::MAX_SAMPLES - 1], measured(0.9));
    EXPECT_GT(withLong, steady);
    EXPECT_EQ(frame(0.01), steady) << "the 50th newer sample pushes it out";
}

TEST_F(FrameTimerTest, PermanentJumpKeepsTheOldMean) {
    const float steady = frames(0.01, 20);
    const int count = timer.sampleCount;
    for (int i = 0; i < 200; ++i) {
        // Each 1.25 is about 1.24 from the mean and is discarded. Discarded intervals never enter
        // the history, so the mean cannot drift towards the new length however many arrive.
        ASSERT_EQ(frame(1.25), steady) << "frame " << i;
    }
    EXPECT_EQ(timer.sampleCount, count);
}

TEST_F(FrameTimerTest, HistoryIsTheNewestFiftyAndTheMeanIsSummedInOrder) {
    std::vector<double> intervals;
    // The sixty lengths are all different and do not rise steadily, as the i % 7 term falls back
    // every seventh frame; a lost or misplaced sample therefore shows.
    for (int i = 1; i <= 60; ++i) intervals.push_back(i * 0.001 + (i % 7) * 0.0003);
    float result = 0.0f;
    for (double seconds : intervals) result = frame(seconds);

    ASSERT_EQ(timer.sampleCount, FrameTimer::MAX_SAMPLES);
    float sum = 0.0f;
    for (int k = 0; k < FrameTimer::MAX_SAMPLES; ++k) {
        // Entry k is the k-th newest, so the history holds intervals 60 down to 11.
        const float expected = measured(intervals[intervals.size() - 1 - k]);
        EXPECT_EQ(timer.samples[k], expected) << "entry " << k;
        // Float addition depends on order, so the sum runs from newest to oldest in single
        // precision to match the timer's mean bit for bit.
        sum += expected;
    }
    EXPECT_EQ(result, sum / float(FrameTimer::MAX_SAMPLES));
    EXPECT_EQ(timer.averageSeconds, result);
}

// The publishing frame is the first whose time takes the sum above one second; the published count
// is one less, since that frame is not included.
struct FrameRateCase {
    float smoothedSeconds;
    int publishingFrame;
    int published;
};
void PrintTo(const FrameRateCase& c, std::ostream* os) { *os << c.smoothedSeconds << " s"; }

class FrameRateCounter : public ::testing::TestWithParam<FrameRateCase> {
protected:
    // The counter keeps its state in globals, so each case must start by clearing them.
    void SetUp() override {
        fpsSeconds = 0.0f;
        fpsFrameCount = 0;
        g_app.framesPerSecond = 0;
    }
};

TEST_P(FrameRateCounter, PublishesTheFramesCountedOnceTheSumExceedsOneSecond) {
    const FrameRateCase& c = GetParam();
    // The second round shows that publishing leaves the counter as it was at the start.
    for (int cycle = 0; cycle < 2; ++cycle) {
        g_app.framesPerSecond = 0;
        for (int frame = 1; frame < c.publishingFrame; ++frame) {
            countFrameRate(c.smoothedSeconds);
            ASSERT_EQ(g_app.framesPerSecond, 0) << "cycle " << cycle << ", frame " << frame;
        }
        countFrameRate(c.smoothedSeconds);
        EXPECT_EQ(g_app.framesPerSecond, c.published) << "cycle " << cycle;
        EXPECT_EQ(fpsSeconds, 0.0f) << "the excess is dropped";
        EXPECT_EQ(fpsFrameCount, 0) << "the publishing frame is not counted";
    }
}

// Four frames of 0.25 sum to exactly one second, which is not yet above it; the fifth publishes 4.
// With 0.01 a hundred frames stay within the second and the 101st publishes 100.
INSTANTIATE_TEST_SUITE_P(Cases, FrameRateCounter,
                         ::testing::Values(FrameRateCase{0.01f, 101, 100}, FrameRateCase{0.25f, 5, 4}));

struct AffinityCase {
    const char* name;
    std::uint64_t processMask;
    bool queryFails;
    std::uint64_t boundMask;  // 0: no binding made
};
void PrintTo(const AffinityCase& c, std::ostream* os) { *os << c.name; }

class ProcessorAffinity : public ::testing::TestWithParam<AffinityCase> {};

TEST_P(ProcessorAffinity, BindsTheLowestProcessorTheProcessMayUse) {
    const AffinityCase& c = GetParam();
    platform::ScriptedPlatform platform;
    // The second mask is the system's, with all 64 processors present, so the process mask alone
    // limits the choice.
    platform.setProcessAffinity(c.processMask, ~std::uint64_t(0));
    if (c.queryFails) platform.failCall("getProcessAffinityMask");
    platform::install(&platform);

    pinThreadToOneProcessor();

    // When no processor can be chosen, the thread must be left alone: no call at all, not a call
    // with an empty mask.
    EXPECT_EQ(platform.count("setThreadAffinityMask"), c.boundMask == 0 ? 0u : 1u);
    EXPECT_EQ(platform.lastThreadMask(), c.boundMask);
    platform::install(nullptr);
}

// 12 is binary 1100, so the lowest usable processor is bit 2, mask 4. Bit 63 needs the full
// unsigned 64-bit width. The failed query has the same mask of 12 as the first case, yet must bind
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorAffinity,
    ::testing::Values(AffinityCase{"ProcessorsTwoAndThree", 12, false, 4},
                      AffinityCase{"HighestProcessorOnly", std::uint64_t(1) << 63, false, std::uint64_t(1) << 63},
                      AffinityCase{"EmptyMask", 0, false, 0},
                      AffinityCase{"FailedQuery", 12, true, 0}),
    [](const ::testing::TestParamInfo<AffinityCase>& info) { return std::string(info.param.name); });

}  // namespace
