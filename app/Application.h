#pragma once
// The program's life: the main window, start-up, the message and frame loop,
// the window procedure and shut-down, all over the installed platform.

#include <cstdint>

#include "platform/Platform.h"

constexpr const char* MAIN_WINDOW_CLASS = "GLWindowClass";
constexpr const char* MAIN_WINDOW_TITLE = "Tarnwick";

// The whole run after the platform is initialised: registers the class,
// creates the window, starts up, shows the window and runs the loop. Returns
// the exit status: the quit message's code (0) after a normal run, non-zero
// when start-up fails.
int runApplication(int showCommand);

platform::LResult windowProc(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);

// The main window's place on a screen of that size: the client area half the
// screen in each direction and centred, and the outer rectangle round it.
void mainWindowPlace(int screenWidth, int screenHeight, platform::Rect& client, platform::Rect& outer);

// Hidden, centred, with a client area of half the screen in each direction.
// Null on failure.
platform::WindowHandle createMainWindow(const platform::WindowClass& windowClass);

// The rendering context and the scene. False after the failure has been
// reported (box and standard error).
bool initApplication();

// Releases what initApplication may have made; safe after any partial
// start-up and when run twice.
void shutdownApplication();

// One frame's update with the smoothed frame time in seconds.
void updateFrame(float seconds);

// Drains messages and produces frames until WM_QUIT; returns its code.
// `drawFrame` is the drawing step between the update and the buffer swap:
// the scene's, unless a test without a scene stands in its own.
int runMessageLoop(void (*drawFrame)() = nullptr);

// Asks the main window to close through its normal path (close, destroy,
// quit, shut-down). Only sets a flag, so it is safe to call from a signal
// handler; the loop acts on it before it next drains the queue or draws.
void requestClose();
