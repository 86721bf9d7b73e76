/*
 * Checks the overlay text composed from an application state, both its exact wording and its use
 * of memory. A table of cases is turned into states by stateFor and passed to composeOverlayText,
 * which writes into a string the caller keeps between frames. One test compares the whole text,
 * the other watches the string's buffer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/AppState.h"
#include "scene/Overlay.h"

namespace {

struct OverlayCase {
    const char* name;
    bool help;
    std::int32_t fps;
    std::int32_t samples;
    std::int32_t anisotropy;
    bool vsync;
    const char* expected;
};

const char HELP[] =
    "Press W or UP to roll the ball forwards\n"
    "Press S or DOWN to roll the ball backwards\n"
    "Press D or RIGHT to turn the ball to the right\n"
    "Press A or LEFT to turn the ball to the left\n"
    "\n"
    "Press V to enable/disable vertical sync\n"
    "Press ALT and ENTER to toggle full screen\n"
    "Press ESC to exit\n"
    "\n"
    "Press H to hide help";

// The INT_MIN row matters because negating that value overflows an int, so its digits cannot be
// produced by simply flipping the sign.
const OverlayCase CASES[] = {
    {"at start, no multisampling, no anisotropy, no swap interval", false, 0, 1, 1, false,
     "FPS: 0\n"
     "Multisample anti-aliasing: 1x\n"
     "Anisotropic filtering: 1x\n"
     "Vertical sync: disabled\n"
     "\n"
     "Press H to display help"},
    {"running with vertical sync on", false, 60, 8, 16, true,
     "FPS: 60\n"
     "Multisample anti-aliasing: 8x\n"
     "Anisotropic filtering: 16x\n"
     "Vertical sync: enabled\n"
     "\n"
     "Press H to display help"},
    {"plain decimal at the extremes", false, INT_MIN, INT_MAX, 10, false,
     "FPS: -2147483648\n"
     "Multisample anti-aliasing: 2147483647x\n"
     "Anisotropic filtering: 10x\n"
     "Vertical sync: disabled\n"
     "\n"
     "Press H to display help"},
    {"help ignores the statistics", true, 60, 8, 16, true, HELP},
};

AppState stateFor(const OverlayCase& c)
{
    AppState state;
    state.helpVisible = c.help;
    state.framesPerSecond = c.fps;
    state.multisampleCount = c.samples;
    state.maxAnisotropy = c.anisotropy;
    state.vsyncEnabled = c.vsync;
    return state;
}

int lineCount(const std::string& text)
{
    // Starts at 1 because the last line has no newline: five newlines make the six lines of
    // statistics.
    int lines = 1;
    for (char ch : text) lines += ch == '\n';
    return lines;
}

}  // namespace

TEST(OverlayText, ComposesExactlyTheLinesForTheState)
{
    // The old contents must be replaced, not appended to.
    std::string text = "left over from the previous frame";
    for (const OverlayCase& c : CASES) {
        SCOPED_TRACE(c.name);
        composeOverlayText(stateFor(c), text);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(lineCount(text), c.help ? 10 : 6);
        EXPECT_NE(text.back(), '\n');
    }
}

TEST(OverlayText, ReservedStorageIsReusedFrameAfterFrame)
{
    std::string text;
    text.reserve(OVERLAY_TEXT_CAPACITY);
    // The address stays the same only while the text fits the reserved capacity, help text
    // included, and the string is refilled in place. Growing it or moving another string in would
    // change the pointer.
    const char* storage = text.data();
    for (int frame = 0; frame < 3; ++frame) {
        for (const OverlayCase& c : CASES) {
            composeOverlayText(stateFor(c), text);
            EXPECT_EQ(text.data(), storage) << c.name;
        }
    }
}
