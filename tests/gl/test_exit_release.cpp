// The normal way out on the real backend: the window is closed (WM_CLOSE,
// destroyed, quit), and only then is the scene released. The rendering
// context must still be current then, so that the textures and the display
// list are really deleted; on X11 a destroyed window used to take the
// context's binding with it, and every delete did nothing.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/AppState.h"
#include "app/Application.h"
#include "gl/ContextSetup.h"
#include "platform/Platform.h"
#include "scene/Scene.h"

namespace {

void drawNothing() {}

TEST(ExitRelease, TheSceneIsDeletedAfterTheWindowIsClosed)
{
    platform::Platform* backend = platform::createSdlPlatform();
    const char* reason = nullptr;
    ASSERT_TRUE(backend->initialize(&reason)) << (reason ? reason : "");
    platform::install(backend);
    platform::WindowClass windowClass{platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_OWNDC, windowProc,
                                      MAIN_WINDOW_CLASS};
    ASSERT_TRUE(backend->registerClass(windowClass));
    g_app.window = createMainWindow(windowClass);
    ASSERT_NE(g_app.window, 0u);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(TARNWICK_ASSETS_DIR);
    ASSERT_TRUE(initApplication());
    std::filesystem::current_path(before);
    backend->showWindow(g_app.window, platform::SW_SHOWNORMAL);

    // A texture of the test's own: alive afterwards only if the context is.
    GLuint bystander = 0;
    glGenTextures(1, &bystander);
    glBindTexture(GL_TEXTURE_2D, bystander);
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLuint textures[] = {g_app.ballColorTexture, g_app.floorColorTexture, g_app.floorLightMapTexture};
    const GLuint list = g_app.floorList;
    for (GLuint t : textures) ASSERT_TRUE(glIsTexture(t));
    ASSERT_TRUE(glIsList(list));

    // The close that Escape, the close box and Alt+F4 all come to.
    backend->postMessage(g_app.window, platform::WM_CLOSE, 0, 0);
    EXPECT_EQ(runMessageLoop(drawNothing), 0);
    EXPECT_NE(backend->currentDC(), 0u) << "the window's destruction made no context current";
    EXPECT_TRUE(glIsTexture(bystander)) << "the context is no longer usable";

    // What shutdownApplication does first.
    releaseScene();
    for (GLuint t : textures) EXPECT_FALSE(glIsTexture(t)) << "texture " << t << " was not deleted";
    EXPECT_FALSE(glIsList(list)) << "the floor's display list was not deleted";
    EXPECT_TRUE(glIsTexture(bystander));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &bystander);

    shutdownApplication();
    EXPECT_EQ(backend->currentDC(), 0u);
    backend->unregisterClass(MAIN_WINDOW_CLASS);
    backend->shutdown();
    platform::install(nullptr);
    delete backend;
}

}  // namespace
