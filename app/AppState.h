#pragma once
// Application-wide values. One instance with static storage duration; every
// field starts zero, false or null.

#include <cstdint>

#include "platform/Platform.h"

class GLUquadric;

struct AppState {
    platform::WindowHandle window = 0;
    platform::DeviceContext deviceContext = 0;
    platform::RenderContext renderContext = 0;

    std::int32_t clientWidth = 0;   // pixels
    std::int32_t clientHeight = 0;  // pixels

    bool active = false;
    bool minimized = false;  // set and cleared by WM_SIZE; no frames while set
    bool fullScreen = false;
    bool helpVisible = false;
    bool vsyncEnabled = false;

    std::int32_t multisampleCount = 0;  // samples per pixel; 1 without multisampling
    std::int32_t maxAnisotropy = 0;     // the level in use; 1 without anisotropic filtering
    std::int32_t framesPerSecond = 0;

    // OpenGL names; 0 means none.
    std::uint32_t ballColorTexture = 0;
    std::uint32_t floorColorTexture = 0;
    std::uint32_t floorLightMapTexture = 0;
    std::uint32_t floorList = 0;
    GLUquadric* sphereQuadric = nullptr;
};

extern AppState g_app;
