// The scene drawn by the real driver into the main window and read back:
// the lighting of the ball, the two floor maps, the overlay's place, and what
// release deletes after a full and after a failed set-up, and the frame
// without depth buffer work held to the depth-tested one, pixel for pixel.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "gl/ContextSetup.h"
#include "gl/GL_ARB_multitexture.h"
#include "gl/gl_font.h"
#include "platform/Platform.h"
#include "scene/Actor.h"
#include "scene/FollowCamera.h"
#include "scene/Overlay.h"
#include "scene/Scene.h"
#include "scene/SceneGlobals.h"

namespace {

// The client area of the main window, as its window procedure recorded it.
int width() { return g_app.clientWidth; }
int height() { return g_app.clientHeight; }

struct Rgb {
    int r, g, b;
    int luminance() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

// One frame as read back, addressed from the top-left corner like the window.
struct Frame {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgba;
    Rgb at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Frame readFrame()
{
    glFinish();
    Frame frame;
    frame.w = width();
    frame.h = height();
    frame.rgba.resize(static_cast<std::size_t>(frame.w) * frame.h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, frame.w, frame.h, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

// A texture's level 0 as RGBA, first row at t = 0.
struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The texel under (s, t), repeating.
    Rgb texel(long x, long y) const
    {
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

TextureImage readTexture(std::uint32_t name)
{
    TextureImage image;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return image;
}

// Window position (pixels from the top-left corner) of a world point under
// the camera's matrices.
struct Projected {
    double x, y, w;
};

Projected project(const Vec3& p)
{
    const float* v = g_camera.viewMatrix.data();
    const float* m = g_camera.projectionMatrix.data();
    double eye[4];
    for (int r = 0; r < 4; ++r) eye[r] = v[r] * p.x + v[4 + r] * p.y + v[8 + r] * p.z + v[12 + r];
    double clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = m[r] * eye[0] + m[4 + r] * eye[1] + m[8 + r] * eye[2] + m[12 + r] * eye[3];
    return {(clip[0] / clip[3] * 0.5 + 0.5) * width(), (0.5 - clip[1] / clip[3] * 0.5) * height(), clip[3]};
}

// The floor point seen through the centre of pixel (x, y).
bool floorPointAt(double px, double py, double& worldX, double& worldZ)
{
    const float* m = g_camera.projectionMatrix.data();
    const double ndcX = (px + 0.5) / width() * 2.0 - 1.0;
    const double ndcY = 1.0 - (py + 0.5) / height() * 2.0;
    // Eye-space direction through the pixel (the projection has no skew).
    const double ex = ndcX / m[0];
    const double ey = ndcY / m[5];
    const double ez = -1.0;
    const Vec3& xa = g_camera.xAxis;
    const Vec3& ya = g_camera.yAxis;
    const Vec3& za = g_camera.zAxis;
    const double dx = xa.x * ex + ya.x * ey + za.x * ez;
    const double dy = xa.y * ex + ya.y * ey + za.y * ez;
    const double dz = xa.z * ex + ya.z * ey + za.z * ez;
    if (dy >= 0.0) return false;
    const double t = -g_camera.eye.y / dy;
    worldX = g_camera.eye.x + dx * t;
    worldZ = g_camera.eye.z + dz * t;
    return true;
}

bool isYellow(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b < 60; }

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, pixels = 0;
};

Box yellowBox(const Frame& frame)
{
    Box box;
    for (int y = 0; y < frame.h; ++y) {
        for (int x = 0; x < frame.w; ++x) {
            if (!isYellow(frame.at(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            ++box.pixels;
        }
    }
    return box;
}

// The first frame's update without keys: the ball's matrix is rebuilt and the
// camera trails it (the controls' part of the frame, with no input).
void advance(float seconds, float headingRate, float speed)
{
    g_ball.setVelocity(Vec3(0.0f, 0.0f, speed));
    g_ball.addOrientationRate(headingRate, 0.0f, 0.0f);
    g_ball.addSpinRate(0.0f, speed != 0.0f ? -140.0f : 0.0f, 0.0f);
    g_ball.update(seconds);
    g_camera.headingRate = speed < 0.0f ? -headingRate : headingRate;
    g_camera.pitchRate = 0.0f;
    g_camera.target = g_ball.position;
    g_camera.update(seconds);
}

std::string assetsDir() { return TARNWICK_ASSETS_DIR; }

// The real start-up up to the scene: the SDL backend, the main window and
// its rendering context, made once for the whole test program (the window's
// pixel format can be set only once). Each test builds and releases the scene.
class MainWindowContext : public ::testing::Environment {
public:
    static bool ready;

    void SetUp() override
    {
        platform::Platform* backend = platform::createSdlPlatform();
        const char* reason = nullptr;
        if (!backend->initialize(&reason)) return;
        platform::install(backend);
        platform::WindowClass windowClass;
        windowClass.style = platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_OWNDC;
        windowClass.windowProc = windowProc;
        windowClass.className = MAIN_WINDOW_CLASS;
        if (!backend->registerClass(windowClass)) return;
        g_app.window = createMainWindow(windowClass);
        if (g_app.window == 0) return;
        try {
            initOpenGL();
        } catch (const std::exception&) {
            return;
        }
        backend->showWindow(g_app.window, platform::SW_SHOW);
        backend->updateWindow(g_app.window);
        // Until the window is shown and active (mapped, viewable, with the
        // focus), so that what is drawn into it can be read back: the
        // activation the window procedure sees, as the program waits for its
        // first frame. A display that never activates it leaves the tests
        // failing with their reason, after a bound.
        platform::Message message;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!g_app.active && std::chrono::steady_clock::now() < deadline) {
            while (backend->peekMessage(message)) backend->dispatchMessage(message);
            if (!g_app.active) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ready = g_app.active && g_app.clientWidth > 0 && g_app.clientHeight > 0;
    }

    void TearDown() override
    {
        if (g_app.window == 0) return;
        shutdownApplication();
        platform::current().destroyWindow(g_app.window);
        g_app.window = 0;
        platform::current().unregisterClass(MAIN_WINDOW_CLASS);
    }
};

bool MainWindowContext::ready = false;

const ::testing::Environment* const mainWindow = ::testing::AddGlobalTestEnvironment(new MainWindowContext);

// The overlay's inputs as at start-up without multisampling or anisotropy.
void resetShownValues()
{
    g_app.framesPerSecond = 0;
    g_app.helpVisible = false;
}

class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

class SceneRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MainWindowContext::ready) << "no main window with a GL context on this display";
        resetShownValues();
        WorkingDirectory here(assetsDir());
        ASSERT_NO_THROW(initScene());
        advance(1.0f / 60.0f, 0.0f, 0.0f);
    }

    void TearDown() override { releaseScene(); }

    // A plain white ball texture: what is left is the lighting.
    std::uint32_t whiteTexture()
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }
};

}  // namespace

TEST_F(SceneRender, BallFacingTheCameraIsBrightestAndDarkensTowardsItsSilhouette)
{
    // Lighting alone: the ball's colour map swapped for plain white.
    const std::uint32_t colourMap = g_app.ballColorTexture;
    const std::uint32_t white = whiteTexture();
    g_app.ballColorTexture = white;

    struct Pose {
        const char* name;
        float seconds, headingRate, speed;
    };
    const Pose poses[] = {
        {"start pose", 0.0f, 0.0f, 0.0f},
        {"turned left a quarter", 1.0f, 90.0f, 0.0f},
        {"rolled forwards while turning right", 1.5f, -60.0f, 60.0f},
        {"rolled backwards", 1.0f, 30.0f, -60.0f},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        if (pose.seconds > 0.0f) advance(pose.seconds, pose.headingRate, pose.speed);
        renderFrame();
        const Frame frame = readFrame();

        EXPECT_EQ(lightPosition[3], 0.0f);
        EXPECT_EQ(lightPosition[0], g_camera.zAxis.x);
        EXPECT_EQ(lightPosition[1], g_camera.zAxis.y);
        EXPECT_EQ(lightPosition[2], g_camera.zAxis.z);

        const Projected centre = project(g_ball.position);
        const Vec3 rim = g_ball.position + g_camera.xAxis * 20.0f;
        const double radius = std::fabs(project(rim).x - centre.x);
        ASSERT_GT(radius, 15.0) << "the ball is too small to judge";

        // The brightest pixel well inside the disc sits near its centre.
        int bestX = 0, bestY = 0, best = -1;
        for (int y = static_cast<int>(centre.y - radius); y <= static_cast<int>(centre.y + radius); ++y) {
            for (int x = static_cast<int>(centre.x - radius); x <= static_cast<int>(centre.x + radius); ++x) {
                if (std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) > 0.8 * radius) continue;
                const int l = frame.at(x, y).luminance();
                if (l > best) best = l, bestX = x, bestY = y;
            }
        }
        EXPECT_LT(std::hypot(bestX + 0.5 - centre.x, bestY + 0.5 - centre.y), 0.2 * radius);
        EXPECT_GT(best, 180) << "the side facing the viewer should be lit nearly fully";

        // Along eight radii the brightness falls off towards the rim.
        const double steps[] = {0.0, 0.3, 0.5, 0.7, 0.85};
        for (int dir = 0; dir < 8; ++dir) {
            const double a = dir * 3.14159265358979 / 4.0;
            int previous = 256;
            for (double f : steps) {
                const int x = static_cast<int>(centre.x + std::cos(a) * f * radius);
                const int y = static_cast<int>(centre.y + std::sin(a) * f * radius);
                const int l = frame.at(x, y).luminance();
                EXPECT_LE(l, previous + 3) << "direction " << dir << " at " << f << " of the radius";
                previous = l;
            }
            EXPECT_LT(previous, best * 2 / 3) << "direction " << dir << ": no fall-off towards the silhouette";
        }
    }

    g_app.ballColorTexture = colourMap;
    const GLuint name = white;
    glDeleteTextures(1, &name);
}

TEST_F(SceneRender, FloorShowsColourMapTimesLightMap)
{
    const TextureImage colour = readTexture(g_app.floorColorTexture);
    const TextureImage light = readTexture(g_app.floorLightMapTexture);
    ASSERT_GT(colour.width, 0);
    ASSERT_GT(light.width, 0);

    renderFrame();
    const Frame frame = readFrame();

    // Floor pixels left, right and below the ball, clear of the overlay.
    const double spots[][2] = {{0.08, 0.83}, {0.92, 0.83}, {0.5, 0.96}, {0.19, 0.64}, {0.83, 0.61}};
    for (const auto& spot : spots) {
        const int px = static_cast<int>(spot[0] * width()), py = static_cast<int>(spot[1] * height());
        SCOPED_TRACE("pixel " + std::to_string(px) + "," + std::to_string(py));
        double x = 0, z = 0, x1 = 0, z1 = 0, x2 = 0, z2 = 0;
        ASSERT_TRUE(floorPointAt(px, py, x, z));
        ASSERT_TRUE(floorPointAt(px + 1, py, x1, z1));
        ASSERT_TRUE(floorPointAt(px, py + 1, x2, z2));
        ASSERT_LT(std::max(std::fabs(x), std::fabs(z)), 512.0);

        // Texture coordinates as the floor's corners give them: unit 0
        // reaches 4 across the floor, unit 1 reaches 1.
        auto s0 = [&](double wx) { return (wx + 512.0) / 1024.0 * 4.0; };
        auto t0 = [&](double wz) { return (512.0 - wz) / 1024.0 * 4.0; };
        const double footprint = std::max(std::hypot(x1 - x, z1 - z), std::hypot(x2 - x, z2 - z));

        // Every value trilinear filtering can produce lies within the range
        // of the texels around the spot (the pixel's footprint and one more
        // texel each way), so the product lies within the products' range.
        auto range = [](const TextureImage& image, double s, double t, double texelsPerUnit, double footprint,
                        Rgb& low, Rgb& high) {
            const double cx = s * image.width - 0.5, cy = t * image.height - 0.5;
            const int reach = static_cast<int>(std::ceil(footprint * texelsPerUnit)) + 1;
            low = {255, 255, 255};
            high = {0, 0, 0};
            for (long yy = static_cast<long>(std::floor(cy)) - reach; yy <= static_cast<long>(std::ceil(cy)) + reach; ++yy) {
                for (long xx = static_cast<long>(std::floor(cx)) - reach; xx <= static_cast<long>(std::ceil(cx)) + reach; ++xx) {
                    const Rgb c = image.texel(xx, yy);
                    low = {std::min(low.r, c.r), std::min(low.g, c.g), std::min(low.b, c.b)};
                    high = {std::max(high.r, c.r), std::max(high.g, c.g), std::max(high.b, c.b)};
                }
            }
        };
        Rgb cLow, cHigh, lLow, lHigh;
        range(colour, s0(x), t0(z), colour.width * 4.0 / 1024.0, footprint, cLow, cHigh);
        range(light, s0(x) / 4.0, t0(z) / 4.0, light.width / 1024.0, footprint, lLow, lHigh);

        const Rgb seen = frame.at(px, py);
        const int tolerance = 4;  // rounding of the two modulations and of the filtering
        const int seenRgb[3] = {seen.r, seen.g, seen.b};
        const int low[3] = {cLow.r * lLow.r / 255, cLow.g * lLow.g / 255, cLow.b * lLow.b / 255};
        const int high[3] = {cHigh.r * lHigh.r / 255, cHigh.g * lHigh.g / 255, cHigh.b * lHigh.b / 255};
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(seenRgb[k], low[k] - tolerance) << "channel " << k;
            EXPECT_LE(seenRgb[k], high[k] + tolerance) << "channel " << k;
        }
    }
}

TEST_F(SceneRender, YellowTextSitsInTheTopLeftCornerAndHelpIsTaller)
{
    renderFrame();
    const Box stats = yellowBox(readFrame());
    g_app.helpVisible = true;
    renderFrame();
    const Box help = yellowBox(readFrame());
    g_app.helpVisible = false;

    for (const Box& box : {stats, help}) {
        ASSERT_GT(box.pixels, 100);
        EXPECT_LE(box.left, 4);
        EXPECT_LE(box.top, 8);
        EXPECT_LT(box.right, width() * 3 / 4);
        EXPECT_LT(box.bottom, height() / 2);
    }
    EXPECT_GT(help.bottom - help.top, stats.bottom - stats.top);
    // Six lines against ten: the help block is well over one and a half
    // times as tall.
    EXPECT_GT((help.bottom - help.top) * 2, (stats.bottom - stats.top) * 3);
}

TEST_F(SceneRender, FrameLeavesTexturingAndLightingOffAndUnitZeroActive)
{
    renderFrame();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
        arb::glActiveTextureARB(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << unit - GL_TEXTURE0_ARB;
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        // The floor's replace mode on unit 0 is given back.
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, GL_MODULATE) << "unit " << unit - GL_TEXTURE0_ARB;
    }
    arb::glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_SMOOTH);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// Pixels whose red, green or blue differ (alpha is not shown), with the
// first of them for the message.
struct Difference {
    std::size_t pixels = 0;
    int x = -1, y = -1;
    Rgb was{0, 0, 0}, now{0, 0, 0};
};

Difference compareFrames(const Frame& a, const Frame& b)
{
    Difference d;
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
            if (d.pixels++ == 0) d.x = x, d.y = y, d.was = p, d.now = q;
        }
    }
    return d;
}

std::string describe(const Difference& d)
{
    if (d.pixels == 0) return "no pixel differs";
    return std::to_string(d.pixels) + " pixels differ, the first at " + std::to_string(d.x) + "," +
           std::to_string(d.y) + ": " + std::to_string(d.was.r) + " " + std::to_string(d.was.g) + " " +
           std::to_string(d.was.b) + " against " + std::to_string(d.now.r) + " " + std::to_string(d.now.g) +
           " " + std::to_string(d.now.b);
}

// The frame drawn the plain way, which the program's frame must match pixel
// for pixel: everything depth-tested over a cleared depth and stencil, the
// ball first, then the floor in the current colour modulated by both maps
// with smooth shading, then the overlay.
void drawDepthTestedFrame()
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glViewport(0, 0, width(), height());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(g_camera.projectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(g_camera.viewMatrix.data());

    drawBall();

    arb::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_app.floorColorTexture);
    arb::glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_app.floorLightMapTexture);
    glCallList(g_app.floorList);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    arb::glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);

    drawOverlay();
    glDisable(GL_DEPTH_TEST);
}

// Draws into the lower-left w x h of the window as if the client area had
// that size (the viewport, the overlay's pixel grid, the projection's
// aspect); gives the window's own size back.
class ClientSize {
public:
    ClientSize(int w, int h) : width_(g_app.clientWidth), height_(g_app.clientHeight)
    {
        g_app.clientWidth = w;
        g_app.clientHeight = h;
        g_camera.perspective(80.0f, static_cast<float>(static_cast<double>(w) / h), 1.0f);
    }
    ~ClientSize()
    {
        g_app.clientWidth = width_;
        g_app.clientHeight = height_;
        g_camera.perspective(80.0f, static_cast<float>(static_cast<double>(width_) / height_), 1.0f);
    }

private:
    std::int32_t width_, height_;
};

}  // namespace

// The frame draws without the depth buffer, relying on the scene's shape:
// the camera above the floor, the ball standing clear above it, the floor
// white under its maps. From poses over the whole floor it must show what
// the depth-tested frame shows, to the pixel.
TEST_F(SceneRender, FrameWithoutDepthShowsWhatTheDepthTestedFrameShows)
{
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{960, 540}, {720, 540}};
    ASSERT_GE(width(), 960);
    ASSERT_GE(height(), 540);

    // Where the ball stands and which way it looks (the camera behind it):
    // the start, then each edge and corner at the farthest the controls let
    // it go (its centre under 492 from the middle), looking out over the edge,
    // along it and back across the floor.
    struct Place {
        const char* name;
        float x, z;
    };
    const float edge = 491.9f;
    const Place places[] = {
        {"start", 0.0f, 0.0f},          {"far edge", 0.0f, -edge},     {"near edge", 0.0f, edge},
        {"left edge", -edge, 0.0f},     {"right edge", edge, 0.0f},    {"far left corner", -edge, -edge},
        {"far right corner", edge, -edge}, {"near left corner", -edge, edge}, {"near right corner", edge, edge},
    };
    const float headings[] = {0.0f, 45.0f, 90.0f, 135.0f, 180.0f, 225.0f, 270.0f, 315.0f};
    // And while it moves: rolling forwards and backwards while it turns.
    struct Drive {
        const char* name;
        float headingRate, speed;
    };
    const Drive drives[] = {{"rolling forwards, turning left", 60.0f, 60.0f},
                            {"rolling backwards, turning right", -60.0f, -60.0f}};

    const Actor startBall = g_ball;
    const FollowCamera startCamera = g_camera;
    // The starting poses under the projection of the size being drawn.
    auto restart = [&] {
        const Mat4 projection = g_camera.projectionMatrix;
        g_ball = startBall;
        g_camera = startCamera;
        g_camera.projectionMatrix = projection;
    };
    int frames = 0;
    auto compare = [&](const std::string& pose) {
        SCOPED_TRACE(pose);
        // What the order rests on, beyond the poses drawn here: seen from
        // below, the floor is culled and the frames would agree by chance.
        EXPECT_GT(g_camera.eye.y, 0.0f) << "the camera is not above the floor";
        EXPECT_GT(g_ball.position.y - 20.0f, 0.0f) << "the ball does not stand clear of the floor";
        for (bool help : {false, true}) {
            SCOPED_TRACE(help ? "help text" : "statistics");
            g_app.helpVisible = help;
            drawDepthTestedFrame();
            const Frame expected = readFrame();
            renderFrame();
            const Frame seen = readFrame();
            const Difference d = compareFrames(expected, seen);
            EXPECT_EQ(d.pixels, 0u) << describe(d);
            ++frames;
        }
        g_app.helpVisible = false;
    };

    for (const Size& size : sizes) {
        const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h) + ", ";
        ClientSize client(size.w, size.h);
        for (const Place& place : places) {
            for (float heading : headings) {
                restart();
                advance(1.0f, heading, 0.0f);
                g_ball.position = Vec3(place.x, g_ball.position.y, place.z);
                advance(0.0f, 0.0f, 0.0f);
                compare(where + place.name + ", heading " + std::to_string(static_cast<int>(heading)));
            }
        }
        for (const Drive& drive : drives) {
            restart();
            for (int step = 1; step <= 6; ++step) {
                advance(0.5f, drive.headingRate, drive.speed);
                compare(where + drive.name + ", step " + std::to_string(step));
            }
        }
    }
    g_ball = startBall;
    g_camera = startCamera;
    EXPECT_GT(frames, 100);
}

// The frame neither tests nor clears the depth and stencil buffers: what
// they hold from before (here the nearest depth everywhere and a stray
// stencil) changes none of its pixels.
TEST_F(SceneRender, FrameIgnoresWhatTheDepthAndStencilBuffersHold)
{
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    renderFrame();
    const Frame clean = readFrame();

    glClearStencil(0x5A);
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    glClearDepth(1.0);
    renderFrame();
    const Frame leftovers = readFrame();

    const Difference d = compareFrames(clean, leftovers);
    EXPECT_EQ(d.pixels, 0u) << describe(d);
    EXPECT_GT(clean.at(width() / 2, height() * 96 / 100).luminance(), 10) << "no floor at the bottom centre";
}

namespace {

// GL objects made by the test itself, which a release must leave alone.
struct Bystanders {
    std::vector<GLuint> textures;
    std::vector<GLuint> lists;

    void make(int count)
    {
        for (int i = 0; i < count; ++i) {
            GLuint t = 0;
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);  // a name becomes a texture once bound
            textures.push_back(t);
            const GLuint l = glGenLists(1);
            glNewList(l, GL_COMPILE);
            glEndList();
            lists.push_back(l);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void expectAlive() const
    {
        for (GLuint t : textures) EXPECT_TRUE(glIsTexture(t)) << "texture " << t << " was deleted";
        for (GLuint l : lists) EXPECT_TRUE(glIsList(l)) << "list " << l << " was deleted";
    }
};

}  // namespace

TEST(SceneRelease, AfterSetUpFailedAtTheFloorTextureDeletesOnlyFontAndBallTexture)
{
    ASSERT_TRUE(MainWindowContext::ready) << "no main window with a GL context on this display";
    Bystanders before;
    before.make(3);

    // A folder with the ball's colour map and the light map but no floor map.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("scene-release-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(assetsDir() + "/ball_color_map.jpg", dir / "ball_color_map.jpg",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(assetsDir() + "/floor_light_map.jpg", dir / "floor_light_map.jpg",
                               std::filesystem::copy_options::overwrite_existing);
    std::string message;
    {
        WorkingDirectory here(dir.string());
        try {
            initScene();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(message, "Failed to load texture: floor_color_map.jpg");

    const std::uint32_t fontTexture = g_font.texture;
    const std::uint32_t ballTexture = g_app.ballColorTexture;
    ASSERT_NE(fontTexture, 0u);
    ASSERT_NE(ballTexture, 0u);
    EXPECT_TRUE(glIsTexture(fontTexture));
    EXPECT_TRUE(glIsTexture(ballTexture));
    // The light map was never loaded, the list and the quadric never made.
    EXPECT_EQ(g_app.floorColorTexture, 0u);
    EXPECT_EQ(g_app.floorLightMapTexture, 0u);
    EXPECT_EQ(g_app.floorList, 0u);
    EXPECT_EQ(g_app.sphereQuadric, nullptr);

    releaseScene();
    EXPECT_FALSE(glIsTexture(fontTexture));
    EXPECT_FALSE(glIsTexture(ballTexture));
    EXPECT_EQ(g_font.texture, 0u);
    EXPECT_EQ(g_app.ballColorTexture, 0u);
    before.expectAlive();

    // New objects may well reuse the names just freed: a second release that
    // still held an old name would delete one of them.
    Bystanders after;
    after.make(3);
    releaseScene();
    before.expectAlive();
    after.expectAlive();
}

TEST(SceneRelease, AfterFullSetUpDeletesEverythingOnceAndResetsTheNames)
{
    ASSERT_TRUE(MainWindowContext::ready) << "no main window with a GL context on this display";
    {
        WorkingDirectory here(assetsDir());
        ASSERT_NO_THROW(initScene());
    }
    const std::uint32_t textures[] = {g_font.texture, g_app.ballColorTexture, g_app.floorColorTexture,
                                      g_app.floorLightMapTexture};
    const std::uint32_t list = g_app.floorList;
    for (std::uint32_t t : textures) ASSERT_TRUE(glIsTexture(t));
    ASSERT_TRUE(glIsList(list));
    ASSERT_NE(g_app.sphereQuadric, nullptr);

    releaseScene();
    for (std::uint32_t t : textures) EXPECT_FALSE(glIsTexture(t));
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(g_app.ballColorTexture, 0u);
    EXPECT_EQ(g_app.floorColorTexture, 0u);
    EXPECT_EQ(g_app.floorLightMapTexture, 0u);
    EXPECT_EQ(g_app.floorList, 0u);
    EXPECT_EQ(g_app.sphereQuadric, nullptr);

    Bystanders after;
    after.make(5);
    releaseScene();
    after.expectAlive();
}

// What scene set-up leaves behind, before any frame has run: the ball's
// place and constraint, the camera's pose, and a projection whose aspect is
// the client area's (here 800 x 600, not the window's own).
TEST(SceneSetUp, LeavesTheStartingPoses)
{
    ASSERT_TRUE(MainWindowContext::ready) << "no main window with a GL context on this display";
    g_ball = Actor{};
    g_camera = FollowCamera{};
    const std::int32_t width = g_app.clientWidth, height = g_app.clientHeight;
    g_app.clientWidth = 800;
    g_app.clientHeight = 600;
    {
        WorkingDirectory here(assetsDir());
        ASSERT_NO_THROW(initScene());
    }
    g_app.clientWidth = width;
    g_app.clientHeight = height;

    const Mat4& view = g_camera.viewMatrix;
    const Mat4& projection = g_camera.projectionMatrix;
    struct Row {
        const char* what;
        float seen, expected;
    };
    const Row rows[] = {
        {"ball x", g_ball.position.x, 0.0f},
        {"ball y", g_ball.position.y, 21.0f},
        {"ball z", g_ball.position.z, 0.0f},
        {"eye x", g_camera.eye.x, 0.0f},
        {"eye y", g_camera.eye.y, 60.0f},
        {"eye z", g_camera.eye.z, 140.0f},
        {"target x", g_camera.target.x, 0.0f},
        {"target y", g_camera.target.y, 0.0f},
        {"target z", g_camera.target.z, 0.0f},
        // The origin lies straight ahead of the eye, at the eye's distance.
        {"origin in eye space, x", view.data()[12], 0.0f},
        {"origin in eye space, y", view.data()[13], 0.0f},
        {"origin in eye space, z", view.data()[14], -std::sqrt(60.0f * 60.0f + 140.0f * 140.0f)},
        {"aspect (element 5 over element 0)", projection.data()[5] / projection.data()[0], 800.0f / 600.0f},
    };
    for (const Row& row : rows) EXPECT_NEAR(row.seen, row.expected, 1e-4f) << row.what;
    EXPECT_TRUE(g_ball.constrainToWorldY);
    releaseScene();
}
