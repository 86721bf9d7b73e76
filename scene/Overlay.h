#pragma once
// The yellow text block in the window's top-left corner: the key help or the
// live statistics, as AppState::helpVisible says.

#include <cstddef>
#include <string>

struct AppState;

// Enough for either text with any 32-bit values: a string reserved to this
// size never grows.
constexpr std::size_t OVERLAY_TEXT_CAPACITY = 512;

// Writes the text for the state into out (cleared first). Lines are separated
// by a single line feed and the last line has none. Appends into the
// caller's storage, so a string reserved once is not reallocated per frame.
void composeOverlayText(const AppState& state, std::string& out);

// Draws the text for g_app with g_font. Needs the main context current and
// the modelview matrix mode selected.
void drawOverlay();
