#include "app/Application.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "app/AppState.h"
#include "app/DemoControls.h"
#include "app/FrameTimer.h"
#include "app/FullScreen.h"
#include "app/KeyboardState.h"
#include "app/ProcessorAffinity.h"
#include "gl/ContextSetup.h"
#include "gl/Extensions.h"
#include "scene/Scene.h"

using namespace platform;

namespace {

constexpr std::uint32_t MAIN_WINDOW_EX_STYLE = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
constexpr std::uint32_t MAIN_WINDOW_STYLE = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

constexpr int EXIT_START_UP_FAILED = 1;
constexpr const char* OUT_OF_MEMORY = "Out of memory.";

std::atomic<bool> closeRequested{false};

// The window shows a picture older than its last showing or size, or none:
// an inactive window draws the scene once (render only: nothing moves, no
// key is read), then sleeps again.
bool pictureOwed = false;
static_assert(std::atomic<bool>::is_always_lock_free, "requestClose must be safe in a signal handler");

void forwardCloseRequest() {
    if (closeRequested.exchange(false) && g_app.window != 0)
        current().postMessage(g_app.window, WM_CLOSE, 0, 0);
}

}  // namespace

void requestClose() { closeRequested.store(true); }

void mainWindowPlace(int screenWidth, int screenHeight, Rect& client, Rect& outer) {
    Platform& p = current();
    const int width = screenWidth / 2;
    const int height = screenHeight / 2;
    const int left = (screenWidth - width) / 2;
    const int top = (screenHeight - height) / 2;
    client = Rect{left, top, left + width, top + height};
    outer = client;
    p.adjustWindowRect(outer, MAIN_WINDOW_STYLE, MAIN_WINDOW_EX_STYLE);
}

WindowHandle createMainWindow(const WindowClass& windowClass) {
    Platform& p = current();
    const WindowHandle window =
        p.createWindow(MAIN_WINDOW_EX_STYLE, windowClass.className, MAIN_WINDOW_TITLE, MAIN_WINDOW_STYLE, 0, 0, 0, 0);
    if (window == 0) return 0;
    // Shown, it may not get the focus (a desktop that maps new windows
    // behind the active one, a seat without a keyboard): its first picture
    // is owed all the same.
    pictureOwed = true;

    try {
        const int screenWidth = p.screenWidth();
        const int screenHeight = p.screenHeight();
        rememberScreen(screenWidth, screenHeight);
        Rect client, rect;
        mainWindowPlace(screenWidth, screenHeight, client, rect);
        rememberOwnPlace(rect);
        p.moveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, true);

        if (p.getClientRect(window, client)) {
            g_app.clientWidth = client.right - client.left;
            g_app.clientHeight = client.bottom - client.top;
        }
    } catch (...) {
        p.destroyWindow(window);
        throw;
    }
    return window;
}

// The text is made in a buffer of its own: the failure may be that no more
// memory is to be had.
void reportStartUpFailure(const char* reason) {
    char text[1024];
    std::snprintf(text, sizeof text, "Application initialization failed!\n\n%s", reason);
    // The box may be on no one's screen; the terminal keeps the reason.
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    try {
        current().messageBox(0, text, "Error", MB_OK | MB_ICONERROR);
    } catch (const std::bad_alloc&) {
        // No memory for the box either: standard error has said it.
    }
}

bool initApplication() {
    try {
        initOpenGL();
        if (!isExtensionSupported("GL_ARB_multitexture"))
            throw std::runtime_error("Required extension not supported: GL_ARB_multitexture.");
        initScene();
        return true;
    } catch (const std::bad_alloc&) {
        reportStartUpFailure(OUT_OF_MEMORY);
        return false;
    } catch (const std::exception& error) {
        reportStartUpFailure(error.what());
        return false;
    }
}

void shutdownApplication() {
    releaseScene();
    Platform& p = current();
    if (g_app.deviceContext != 0) {
        if (g_app.renderContext != 0) {
            p.makeCurrent(g_app.deviceContext, 0);
            p.deleteContext(g_app.renderContext);
            g_app.renderContext = 0;
        }
        p.releaseDC(g_app.window, g_app.deviceContext);
        g_app.deviceContext = 0;
    }
}

void updateFrame(float seconds) {
    KeyboardState::instance().update();
    processCommandKeys();
    countFrameRate(seconds);
    driveBall(seconds);
}

LResult windowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    Platform& p = current();
    switch (message) {
    case WM_DESTROY:
        p.postQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // Aware of each screen's resolution: the text keeps its size in
        // inches, and the window takes the rectangle suggested for the new
        // resolution (on Wayland, the one the compositor has already given).
        // A font that cannot be made at the new size leaves the old one in
        // use. Full screen keeps covering the screen, whose pixels a new
        // scale does not change.
        rebuildOverlayFont(int(hiWord(wParam)));
        const Rect* suggested = reinterpret_cast<const Rect*>(lParam);
        if (suggested && !g_app.fullScreen)
            p.setWindowPos(window, ZOrder::Unchanged, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER);
        return 0;
    }
    case WM_SIZE: {
        const bool restored = g_app.minimized && wParam != SIZE_MINIMIZED;
        // The keys typed to the window while it was minimised (active, but
        // drawing nothing) are not acted on at the restore.
        if (restored) KeyboardState::forgetPresses();
        // A minimised window is out of sight: it draws nothing until a size
        // report says it is shown again, whatever the activation says.
        const bool wasMinimized = g_app.minimized;
        const std::int32_t oldWidth = g_app.clientWidth, oldHeight = g_app.clientHeight;
        g_app.minimized = wParam == SIZE_MINIMIZED;
        g_app.clientWidth = std::int32_t(loWord(lParam));
        g_app.clientHeight = std::int32_t(hiWord(lParam));
        if (!g_app.minimized && (wasMinimized || g_app.clientWidth != oldWidth || g_app.clientHeight != oldHeight))
            pictureOwed = true;
        // Windows brings a minimised window back to the place it had, made
        // for the screen it had then.
        if (restored) followScreenAtRestore();
        // The window's size is fixed, but an X11 window manager (a tiling
        // one, or anyone with xdotool) can resize it regardless: the picture
        // follows the new aspect rather than stretching.
        fitProjectionToClientArea();
        break;
    }
    case WM_DISPLAYCHANGE:
        followDisplayChange(int(loWord(lParam)), int(hiWord(lParam)));
        break;
    case WM_ACTIVATE: {
        // The low word says what happened; the high word only whether the
        // window is minimised at that moment. A restore from the taskbar or
        // by Alt+Tab activates the window while it is still minimised
        // (WA_ACTIVE or WA_CLICKACTIVE with a non-zero high word), and no
        // second activation follows, so that is the program's activation.
        const std::uint32_t state = loWord(wParam);
        const bool minimizedNow = hiWord(wParam) != 0;
        if (state == WA_INACTIVE) {
            // A full-screen window left on top would cover the application
            // the user switched to.
            if (g_app.fullScreen && !minimizedNow) p.showWindow(window, SW_MINIMIZE);
            g_app.active = false;
        } else if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
            g_app.active = true;
            // A key let go while another window had the focus is up.
            KeyboardState::releaseKeysUpOnTheKeyboard();
        }
        break;
    }
    // The system's menu and move loops take the keys themselves: the
    // Escape that closes the window menu is not the program's.
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        KeyboardState::systemLoopBegins();
        break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        KeyboardState::systemLoopEnded();
        break;
    case WM_SYSCOMMAND: {
        // The window menu and the move and size loops run inside
        // DefWindowProc's handling of these commands, and may take keys
        // there without entering a loop at all (Wine ends a keyboard move
        // cancelled before it has begun without WM_ENTERSIZEMOVE).
        const WParam command = wParam & 0xFFF0;
        if (command == SC_KEYMENU || command == SC_MOUSEMENU || command == SC_MOVE || command == SC_SIZE) {
            KeyboardState::systemLoopBegins();
            const LResult result = p.defWindowProc(window, message, wParam, lParam);
            KeyboardState::systemLoopEnded();
            return result;
        }
        break;
    }
    case WM_MENUCHAR:
        // Alt with a letter that is no menu's: the menu closes without the
        // bell, which would ring for W held with Alt after Alt+Enter.
        return makeLParam(0, MNC_CLOSE);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The previous state: the key was already down (an auto-repeat, or a
        // key held through a loss of the focus, reported again on its return).
        KeyboardState::keyWentDown(int(wParam & 0xFF), keyLParamOf(lParam).wasDown);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        KeyboardState::keyWentUp(int(wParam & 0xFF));
        break;
    default:
        break;
    }
    return p.defWindowProc(window, message, wParam, lParam);
}

int runMessageLoop(void (*drawFrame)()) {
    if (drawFrame == nullptr) drawFrame = renderFrame;
    Platform& p = current();
    Message message;
    for (;;) {
        forwardCloseRequest();
        while (p.peekMessage(message)) {
            if (message.message == WM_QUIT) return int(message.wParam);
            p.dispatchMessage(message);
        }
        if (g_app.active && !g_app.minimized) {
            const float seconds = g_frameTimer.elapsedSeconds();
            updateFrame(seconds);
            drawFrame();
            p.swapBuffers(g_app.deviceContext);
            pictureOwed = false;
        } else if (pictureOwed && !g_app.minimized) {
            pictureOwed = false;
            drawFrame();
            p.swapBuffers(g_app.deviceContext);
        } else {
            p.waitMessage();
        }
    }
}

namespace {

// Registers the class, creates the window hidden and starts up; false once
// the failure has been reported and what was made is gone again.
bool startApplication() {
    Platform& p = current();
    WindowClass windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.windowProc = windowProc;
    windowClass.className = MAIN_WINDOW_CLASS;
    bool registered = false;
    try {
        registered = p.registerClass(windowClass);
        if (!registered) {
            std::fprintf(stderr, "Tarnwick: the window class could not be registered.\n");
            return false;
        }
        g_app.window = createMainWindow(windowClass);
        if (g_app.window == 0) {
            std::fprintf(stderr, "Tarnwick: the main window could not be created.\n");
            p.unregisterClass(MAIN_WINDOW_CLASS);
            return false;
        }
    } catch (const std::bad_alloc&) {
        // As any start-up step's failure: the box, then nothing left behind.
        if (g_app.window != 0) p.destroyWindow(g_app.window);
        g_app.window = 0;
        if (registered) p.unregisterClass(MAIN_WINDOW_CLASS);
        reportStartUpFailure(OUT_OF_MEMORY);
        return false;
    }

    if (!initApplication()) {
        shutdownApplication();
        // The never-shown window goes now rather than with the process, so
        // the class can be unregistered; its quit message is never read.
        p.destroyWindow(g_app.window);
        g_app.window = 0;
        p.unregisterClass(MAIN_WINDOW_CLASS);
        return false;
    }
    return true;
}

}  // namespace

int runApplication(int showCommand) {
    if (!startApplication()) return EXIT_START_UP_FAILED;
    Platform& p = current();

    // Pinned only once the context exists: on Linux new threads inherit the
    // creating thread's processor mask, and a software GL driver sizes its
    // rendering thread pool from it, so pinning first leaves it one processor.
    pinThreadToOneProcessor();

    p.showWindow(g_app.window, showCommand);
    p.updateWindow(g_app.window);

    const int exitCode = runMessageLoop();

    shutdownApplication();
    p.unregisterClass(MAIN_WINDOW_CLASS);
    return exitCode;
}
