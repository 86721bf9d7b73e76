/*
 * Builds the overlay's text and draws it. drawOverlay keeps one static string and hands it with
 * g_app to composeOverlayText, which clears it and appends either the help or the current figures;
 * the result then goes to g_font between begin and end. The string keeps its storage from frame to
 * frame, so the text is appended in place.
 */
#include "scene/Overlay.h"

#include <charconv>
#include <cstdint>

#include "app/AppState.h"
#include "gl/gl_font.h"
#include "scene/SceneGlobals.h"

namespace {

const char HELP_TEXT[] =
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

// Plain decimal: a minus sign when negative, no padding, no grouping.
void appendDecimal(std::string& out, std::int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code needs no check. It writes no terminator, hence the append by range.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

}  // namespace

void composeOverlayText(const AppState& state, std::string& out)
{
    out.clear();
    if (state.helpVisible) {
        out.append(HELP_TEXT, sizeof HELP_TEXT - 1);
        return;
    }
    out.append("FPS: ");
    appendDecimal(out, state.framesPerSecond);
    out.append("\nMultisample anti-aliasing: ");
    appendDecimal(out, state.multisampleCount);
    out.append("x\nAnisotropic filtering: ");
    appendDecimal(out, state.maxAnisotropy);
    out.append("x\nVertical sync: ");
    out.append(state.vsyncEnabled ? "enabled" : "disabled");
    out.append("\n\nPress H to display help");
}

void drawOverlay()
{
    // Composed afresh every frame into storage that lives for the process.
    static std::string text = [] {
        std::string s;
        s.reserve(OVERLAY_TEXT_CAPACITY);
        return s;
    }();
    composeOverlayText(g_app, text);

    g_font.begin();
    g_font.setColor(1.0f, 1.0f, 0.0f, 1.0f);
    g_font.drawText(text.c_str());
    g_font.end();
}
