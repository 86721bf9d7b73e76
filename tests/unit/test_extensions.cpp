// Extension tests, their caches, the swap interval and the multitexture
// wrappers, over the scripted platform with a current context.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "gl/Extensions.h"
#include "gl/GL_ARB_multitexture.h"
#include "platform/scripted/scripted_platform.h"

using namespace platform;

namespace {

// Checks the extension tests, swap interval and multitexture wrappers by what they return and by
// how often they reach the platform. The fixture gives each test its own ScriptedPlatform with a
// current context and an empty call log. Tests change what the scripted driver offers, sometimes
// between two calls, so that an answer kept from earlier can be told from a fresh one. The caches
// and g_app are process-wide and outlast a fixture, so they are reset before each test, and again
// inside tests that loop over cases.
LResult plainProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return current().defWindowProc(window, message, wParam, lParam);
}

class Extensions : public ::testing::Test {
protected:
    ScriptedPlatform sp;

    void SetUp() override {
        g_app = AppState{};
        resetExtensionCaches();
        install(&sp);
        ASSERT_TRUE(sp.registerClass({CS_OWNDC, plainProc, "TestWindowClass"}));
        const WindowHandle window = sp.createWindow(0, "TestWindowClass", "", WS_POPUP, 0, 0, 64, 64);
        const DeviceContext dc = sp.getDC(window);
        // The order matters: a window's device context needs a pixel format before a context can
        // be created on it, and the context must exist before it is made current. A failed ASSERT
        // here keeps the test body from running.
        ASSERT_TRUE(sp.setPixelFormat(dc, 1, PixelFormatDescriptor{}));
        ASSERT_TRUE(sp.makeCurrent(dc, sp.createContext(dc)));
        // Clears the set-up's own calls, so that the counts in the tests start from zero.
        sp.clearCalls();
    }
    // Runs before the fixture and its sp are destroyed, so the installed pointer is dropped while
    // it is still valid.
    void TearDown() override { install(nullptr); }
};

TEST_F(Extensions, NamesMatchOnlyAsWholeWords) {
    struct Case {
        const char* gl;
        const char* windowSystem;
        const char* name;
        bool supported;
    };
    const char* GL = "GL_ARB_multitexture GL_EXT_texture_filter_anisotropic";
    const char* WS = "WGL_ARB_extensions_string WGL_ARB_multisample WGL_ARB_pixel_format";
    // A plain substring search would get several of these wrong: both ends of a match must be
    // checked, a name containing a blank must be refused although its text occurs in the list, and
    // so must the empty name, which a search finds anywhere.
    const Case cases[] = {
        {GL, WS, "GL_ARB_multitexture", true},                 // first name
        {GL, WS, "GL_EXT_texture_filter_anisotropic", true},   // last name, no trailing blank
        {GL, WS, "GL_EXT_texture_filter", false},              // only the start of a name
        {GL, WS, "ARB_multitexture", false},                   // only the end of a name
        {GL, WS, "GL_ARB_multisample", false},                 // inside "WGL_ARB_multisample"
        {GL, WS, "WGL_ARB_pixel_format", true},                // only in the window-system string
        {GL, WS, "GL_ARB_multitexture GL_EXT_texture_filter_anisotropic", false},  // two names are not one
        {GL, WS, "", false},
        {"  GL_ARB_multitexture  ", nullptr, "GL_ARB_multitexture", true},  // stray blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The strings are kept after the first test, so without this reset the last case would
        // still be judged by the earlier strings.
        resetExtensionCaches();
        sp.setGlExtensions(std::string(c.gl));
        // A null windowSystem means that there is no string at all, which is not the same as an
        // empty one.
        sp.setWindowSystemExtensions(c.windowSystem ? std::optional<std::string>(c.windowSystem) : std::nullopt);
        EXPECT_EQ(isExtensionSupported(c.name), c.supported);
    }
}

TEST_F(Extensions, StringsAreAskedForOnceAndKept) {
    EXPECT_TRUE(isExtensionSupported("GL_ARB_multitexture"));
    sp.setGlExtensions(std::string("GL_SOMETHING_else"));  // a driver never changes; the cache shows
    EXPECT_TRUE(isExtensionSupported("WGL_ARB_pixel_format"));
    EXPECT_TRUE(isExtensionSupported("GL_ARB_multitexture"));
    EXPECT_EQ(sp.count("glExtensionsString"), 1u);
    EXPECT_EQ(sp.count("getProcAddress:wglGetExtensionsStringARB"), 1u);
    EXPECT_EQ(sp.count("wglGetExtensionsStringARB"), 1u);
}

TEST_F(Extensions, AMissingStringIsAskedForAgainAtTheNextTest) {
    sp.setGlExtensions(std::nullopt);
    sp.setHasGetExtensionsString(false);
    EXPECT_FALSE(isExtensionSupported("GL_ARB_multitexture"));
    EXPECT_FALSE(isExtensionSupported("WGL_ARB_pixel_format"));

    sp.setGlExtensions(std::string("GL_ARB_multitexture"));
    sp.setHasGetExtensionsString(true);
    EXPECT_TRUE(isExtensionSupported("GL_ARB_multitexture"));
    EXPECT_TRUE(isExtensionSupported("WGL_ARB_pixel_format"));

    // Four tests but three requests: the two failing ones ask once each, since a missing string is
    // not kept, and the one request made after the string is back is kept.
    EXPECT_EQ(sp.count("glExtensionsString"), 3u);
    EXPECT_EQ(sp.count("getProcAddress:wglGetExtensionsStringARB"), 3u);
}

TEST_F(Extensions, SwapIntervalIsLookedUpOncePerProcess) {
    setVerticalSync(false);
    EXPECT_EQ(sp.lastSwapInterval(), 0);
    EXPECT_FALSE(g_app.vsyncEnabled);
    setVerticalSync(true);
    EXPECT_EQ(sp.lastSwapInterval(), 1);
    EXPECT_TRUE(g_app.vsyncEnabled);
    setVerticalSync(false);
    EXPECT_FALSE(g_app.vsyncEnabled);
    EXPECT_EQ(sp.count("getProcAddress:wglSwapIntervalEXT"), 1u);
    // The lookup happens once, but each of the three setVerticalSync calls still reaches the
    // driver.
    EXPECT_EQ(sp.count("wglSwapIntervalEXT"), 3u);
}

// The flag says which interval is in force after each call: start-up asks
// for 0, then V asks for the other one each time.
TEST_F(Extensions, TheFlagSaysWhichIntervalIsInForce) {
    struct Case {
        const char* name;
        std::vector<int> accepted;
        std::vector<bool> flags;  // after start-up, then after each V
    };
    // In the second case start-up asks for 0, is refused, and the flag reads true; each V then
    // asks for 0 again with the same result. In the third case V asks for 1, is refused, and the
    // flag stays false.
    const Case cases[] = {
        {"both intervals", {0, 1}, {false, true, false}},
        // The SGI form of swap control refuses 0: synchronised throughout.
        {"interval 1 only", {1}, {true, true, true}},
        {"interval 0 only", {0}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetExtensionCaches();
        g_app = AppState{};
        sp.setAcceptedSwapIntervals(c.accepted);
        setVerticalSync(false);
        // The braces make a list of one element, the flag after start-up, which is why the loop
        // over the V presses begins at 1.
        std::vector<bool> flags{g_app.vsyncEnabled};
        for (std::size_t i = 1; i < c.flags.size(); ++i) {
            // The request is worked out from the flag, as V does it, so a wrong flag would also
            // make the next request wrong.
            setVerticalSync(!g_app.vsyncEnabled);
            flags.push_back(g_app.vsyncEnabled);
        }
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(Extensions, WithoutSwapControlTheFlagNeverChanges) {
    sp.setHasSwapInterval(false);
    setVerticalSync(false);
    // The entry point turns up only after the first lookup came back null. The lookup count of 1
    // below shows that it is not searched for again, even with two more requests.
    sp.setHasSwapInterval(true);  // a null answer is kept too
    setVerticalSync(true);
    setVerticalSync(true);
    EXPECT_FALSE(g_app.vsyncEnabled);
    EXPECT_EQ(sp.count("getProcAddress:wglSwapIntervalEXT"), 1u);
    EXPECT_EQ(sp.count("wglSwapIntervalEXT"), 0u);
}

// Kept at namespace scope because the fakes are passed as plain function pointers and cannot carry
// state. It outlives a test, so the test clears it first.
std::vector<std::string> multitextureCalls;
// APIENTRY has to match the type the wrapper calls through; a different calling convention could
// corrupt the stack.
void APIENTRY fakeActiveTexture(GLenum texture) { multitextureCalls.push_back("active " + std::to_string(texture)); }
void APIENTRY fakeMultiTexCoord(GLenum texture, GLfloat s, GLfloat t) {
    multitextureCalls.push_back("coord " + std::to_string(texture) + " " + std::to_string(s) + " " +
                                std::to_string(t));
}

TEST_F(Extensions, MultitextureWrappersLookUpAtEveryCall) {
    multitextureCalls.clear();
    sp.setEntryPoint("glActiveTextureARB", reinterpret_cast<void*>(&fakeActiveTexture));
    sp.setEntryPoint("glMultiTexCoord2fARB", reinterpret_cast<void*>(&fakeMultiTexCoord));

    arb::glActiveTextureARB(0x84C0);
    arb::glActiveTextureARB(0x84C1);
    arb::glMultiTexCoord2fARB(0x84C1, 0.5f, 2.0f);

    // Texture numbers are logged in decimal, so 0x84C0 reads 33984, and std::to_string writes a
    // float with six decimals, so 0.5f reads 0.500000.
    EXPECT_EQ(multitextureCalls, (std::vector<std::string>{"active 33984", "active 33985",
                                                           "coord 33985 0.500000 2.000000"}));
    // Two calls give two lookups: unlike the swap interval, this pointer is not kept between
    // calls.
    EXPECT_EQ(sp.count("getProcAddress:glActiveTextureARB"), 2u);
    EXPECT_EQ(sp.count("getProcAddress:glMultiTexCoord2fARB"), 1u);
}

}  // namespace
