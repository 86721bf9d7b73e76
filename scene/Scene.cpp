#include "scene/Scene.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <stdexcept>
#include <string>

#include "app/AppState.h"
#include "gl/GL_ARB_multitexture.h"
#include "gl/gl_font.h"
#include "image/TextureLoader.h"
#include "platform/DataFiles.h"
#include "scene/Actor.h"
#include "scene/FollowCamera.h"
#include "scene/Overlay.h"
#include "scene/SceneGlobals.h"

float lightPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {

// The floor: one quad of 1024 units at y = 0. The colour map repeats four
// times across it, the light map is stretched once over it. Counter-clockwise
// seen from above, so it survives back-face culling.
struct FloorCorner {
    GLfloat s0, t0;
    GLfloat s1, t1;
    GLfloat x, y, z;
};

const FloorCorner FLOOR_CORNERS[4] = {
    {0.0f, 0.0f, 0.0f, 0.0f, -512.0f, 0.0f, 512.0f},
    {4.0f, 0.0f, 1.0f, 0.0f, 512.0f, 0.0f, 512.0f},
    {4.0f, 4.0f, 1.0f, 1.0f, 512.0f, 0.0f, -512.0f},
    {0.0f, 4.0f, 0.0f, 1.0f, -512.0f, 0.0f, -512.0f},
};

const GLdouble BALL_RADIUS = 20.0;
const GLint BALL_SLICES = 18;
const GLint BALL_STACKS = 18;

// The file in the working directory, else the installed one (see
// platform/DataFiles.h). The name is stored before it is tested, so that a
// release after the failure finds it.
void loadRequiredTexture(std::uint32_t& name, const char* fileName, const char* failure)
{
    static const std::string dataFolder = platform::installedDataFolder();
    name = loadTexture(platform::locateDataFile(fileName, dataFolder).c_str());
    if (name == 0) throw std::runtime_error(failure);
}

void deleteTexture(std::uint32_t& name)
{
    if (name != 0) {
        const GLuint texture = name;
        glDeleteTextures(1, &texture);
        name = 0;
    }
}

}  // namespace

namespace {
constexpr const char* OVERLAY_FACE = "Arial";
constexpr int OVERLAY_POINTS = 10;
}  // namespace

void initScene()
{
    if (!g_font.create(OVERLAY_FACE, OVERLAY_POINTS)) throw std::runtime_error("Failed to create font.");

    loadRequiredTexture(g_app.ballColorTexture, "ball_color_map.jpg",
                        "Failed to load texture: ball_color_map.jpg");
    loadRequiredTexture(g_app.floorColorTexture, "floor_color_map.jpg",
                        "Failed to load texture: floor_color_map.jpg");
    loadRequiredTexture(g_app.floorLightMapTexture, "floor_light_map.jpg",
                        "Failed to load texture: floor_light_map.jpg");

    // A failed glGenLists (0) goes unnoticed: the floor is then not drawn.
    g_app.floorList = glGenLists(1);
    glNewList(g_app.floorList, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const FloorCorner& corner : FLOOR_CORNERS) {
        arb::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, corner.s0, corner.t0);
        arb::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, corner.s1, corner.t1);
        glVertex3f(corner.x, corner.y, corner.z);
    }
    glEnd();
    glEndList();

    g_app.sphereQuadric = gluNewQuadric();
    if (g_app.sphereQuadric == nullptr) throw std::runtime_error("gluNewQuadric() failed.");
    gluQuadricTexture(g_app.sphereQuadric, GL_TRUE);
    gluQuadricNormals(g_app.sphereQuadric, GLU_SMOOTH);
    gluQuadricOrientation(g_app.sphereQuadric, GLU_OUTSIDE);

    // Radius 20 at height 21: the ball's lowest point is one unit above the
    // floor. Its world matrix is rebuilt by the first frame's update, before
    // anything is drawn.
    g_ball.position = Vec3(0.0f, 21.0f, 0.0f);
    g_ball.constrainToWorldY = true;

    const float aspect = static_cast<float>(static_cast<double>(g_app.clientWidth) / g_app.clientHeight);
    g_camera.perspective(CAMERA_FOV, aspect, 1.0f);
    g_camera.lookAt(Vec3(0.0f, 60.0f, 140.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
}

void renderFrame()
{
    // No depth buffer work. Nothing drawn here hides what is drawn after it:
    // the floor, one plane, comes first and is only ever seen from above;
    // the ball stands clear above it, and as a closed convex sphere with its
    // back faces culled it never covers itself; the overlay comes last. So
    // each pixel ends as a depth-tested frame would leave it, and the depth
    // and stencil buffers the formats still carry are neither tested,
    // written nor cleared. The scene rendering test holds this frame to a
    // depth-tested drawing of it, pixel for pixel.
    glEnable(GL_CULL_FACE);
    glViewport(0, 0, g_app.clientWidth, g_app.clientHeight);
    glClear(GL_COLOR_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(g_camera.projectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(g_camera.viewMatrix.data());

    drawFloor();
    drawBall();
    drawOverlay();
}

void drawBall()
{
    arb::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_app.ballColorTexture);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    glPushMatrix();
    // Given while the modelview is the plain view matrix, the direction goes
    // into eye space by the view: the light always shines from behind the
    // viewer along the line of sight.
    lightPosition[0] = g_camera.zAxis.x;
    lightPosition[1] = g_camera.zAxis.y;
    lightPosition[2] = g_camera.zAxis.z;
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);

    glMultMatrixf(g_ball.worldMatrix.data());
    gluSphere(g_app.sphereQuadric, BALL_RADIUS, BALL_SLICES, BALL_STACKS);
    glPopMatrix();

    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);

    arb::glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void drawFloor()
{
    // Unlit and white: the colour map on unit 0 replaces the colour (white
    // times the map is the map), the light map on unit 1 modulates it. One
    // colour for every corner, so flat shading gives the same pixels without
    // interpolating it. Both are given back before the ball is drawn.
    glShadeModel(GL_FLAT);
    arb::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_app.floorColorTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    arb::glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_app.floorLightMapTexture);

    glCallList(g_app.floorList);

    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);

    arb::glActiveTextureARB(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
}

void releaseScene()
{
    g_font.destroy();

    deleteTexture(g_app.floorLightMapTexture);
    deleteTexture(g_app.floorColorTexture);
    deleteTexture(g_app.ballColorTexture);

    if (g_app.floorList != 0) {
        glDeleteLists(g_app.floorList, 1);
        g_app.floorList = 0;
    }
    if (g_app.sphereQuadric != nullptr) {
        gluDeleteQuadric(g_app.sphereQuadric);
        g_app.sphereQuadric = nullptr;
    }
}

bool rebuildOverlayFont(int dotsPerInch)
{
    const std::int32_t previous = BitmapFont::logPixelsY;
    if (dotsPerInch <= 0 || dotsPerInch == previous) return true;
    // Made beside the font in use, which stays in use if the new one cannot
    // be made (no face at that size, or an atlas too large for a texture).
    BitmapFont::logPixelsY = dotsPerInch;
    BitmapFont rebuilt;
    if (!rebuilt.create(OVERLAY_FACE, OVERLAY_POINTS)) {
        BitmapFont::logPixelsY = previous;
        return false;
    }
    g_font.adopt(rebuilt);
    return true;
}
