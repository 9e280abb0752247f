/*
 * Checks the sky that PixelScene draws, reading the pixel at the centre of the frame while the
 * camera looks along a chosen direction. Each test writes sky face images into a temporary folder
 * that holds a symlink to the source shaders, then builds the scene there. Every face is written
 * in its own solid colour, so the centre colour shows which face the camera sees. What the sky
 * prints after the renderer's own start-up lines is kept in log and compared, which covers the
 * fallback to the plain sky colour when faces are missing or do not form a cube.
 */
#include "pixel_scene.h"

#include "support/temp_dir.h"

#include <filesystem>

namespace {

// direction is the way the camera looks to see this face; colour is the solid RGB written into the
// image.
struct SkyFaceCase {
    const char* file;
    glm::vec3 direction; // where the camera looks to see it
    std::vector<unsigned char> colour;
};

// Each colour mixes 220 and 30 in its own pattern, so any two faces differ by 190 in at least one
// channel and the tolerance of 12 in near never confuses them.
const SkyFaceCase kFaces[] = {
    {"right.jpg", {1, 0, 0}, {220, 30, 30}},  {"left.jpg", {-1, 0, 0}, {30, 220, 30}},
    {"top.jpg", {0, 1, 0}, {30, 30, 220}},    {"bottom.jpg", {0, -1, 0}, {220, 220, 30}},
    {"front.jpg", {0, 0, 1}, {220, 30, 220}}, {"back.jpg", {0, 0, -1}, {30, 220, 220}},
};

// A folder with the shader programs and whatever sky faces a test writes.
class SkyboxTest : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        // The symlink lets the scene find shaders/ relative to the folder while the sky faces are
        // written there directly.
        std::filesystem::create_directory_symlink(std::string(ZORV_SOURCE_DIR) + "/shaders", dir.file("shaders"));
    }
    void writeFace(const SkyFaceCase& face, int width = 8, int height = 8)
    {
        writeJpeg(dir.file(face.file), width, height, 3, solidPixels(width, height, face.colour));
    }
    // Builds the scene in the folder; what the sky logged goes into `log`.
    void buildScene()
    {
        ScopedWorkingDirectory inDir(dir.path());
        std::string out = stdoutOf([this] { scene = std::make_unique<PixelScene>(); });
        const std::string rendererDone = "Renderer::init() done.\n";
        // Keeps only what was printed after the renderer's done line, so the renderer's own
        // start-up messages are not part of log.
        log = out.substr(out.find(rendererDone) + rendererDone.size());
    }
    glm::ivec3 skyToward(glm::vec3 direction)
    {
        // The camera sits one unit behind the origin, against the direction, and looks along it at
        // an empty world, so the centre pixel is the sky that way.
        scene->draw({}, cameraOnAxis(-direction, 1));
        return scene->centre();
    }

    TempDir dir;
    std::unique_ptr<PixelScene> scene;
    std::string log;
};

// Every channel must be within 12 of the expected value: 215 against 220 passes, 200 against 220
// fails.
bool near(glm::ivec3 seen, const std::vector<unsigned char>& expected)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(seen[c] - int(expected[c])) > 12)
            return false;
    return true;
}

} // namespace

TEST_F(SkyboxTest, SixFacesLookTheirWay)
{
    for (const SkyFaceCase& face : kFaces)
        writeFace(face);
    buildScene();
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    for (const SkyFaceCase& face : kFaces) {
        glm::ivec3 seen = skyToward(face.direction);
        EXPECT_TRUE(near(seen, face.colour)) << face.file << " looks " << describe(seen);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SkyboxTest, MirrorShowsTheSkyFacingIt)
{
    for (const SkyFaceCase& face : kFaces)
        writeFace(face);
    buildScene();
    // A mirror looked at square on shows the sky behind the eye, not the
    // sky behind the mirror.
    struct Case {
        glm::vec3 eyeAxis;
        int reflected; // index in kFaces
        int behind;
    };
    // In the first case the eye sits on +z looking toward -z; the mirror sends the view back
    // toward +z, so it shows front.jpg (index 4) and not back.jpg (index 5) behind it.
    for (Case c : {Case {{0, 0, 1}, 4, 5}, {{0, 1, 0}, 2, 3}, {{-1, 0, 0}, 1, 0}}) {
        Part mirror = blockAt({0, 0, 0}, {0.1f, 0.1f, 0.1f});
        mirror.reflectance = 1.0f;
        scene->draw({mirror}, cameraOnAxis(c.eyeAxis, 4));
        glm::ivec3 seen = scene->centre();
        EXPECT_TRUE(near(seen, kFaces[c.reflected].colour)) << kFaces[c.reflected].file << ": " << describe(seen);
        EXPECT_FALSE(near(seen, kFaces[c.behind].colour)) << kFaces[c.behind].file;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SkyboxTest, ShippedSkyIsAClearDay)
{
    for (const SkyFaceCase& face : kFaces)
        std::filesystem::copy_file(std::string(ZORV_SOURCE_DIR) + "/sky/" + face.file, dir.file(face.file));
    buildScene();
    EXPECT_EQ(log, "");
    // Deep blue overhead, paler towards the horizon, and the same all the
    // way round at the horizon (the faces meet without a seam).
    glm::ivec3 overhead = skyToward({0.01f, 1, 0.01f});
    // Blue must exceed red by more than 80 straight up.
    EXPECT_GT(overhead.b, overhead.r + 80) << describe(overhead);
    glm::ivec3 horizon = skyToward({1, 0, 0});
    EXPECT_GT(brightness(horizon), brightness(overhead) + 100) << describe(horizon);
    EXPECT_GE(horizon.b, horizon.r) << describe(horizon);
    for (glm::vec3 direction : {glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
        glm::ivec3 seen = skyToward(direction);
        EXPECT_LT(std::abs(brightness(seen) - brightness(horizon)), 12) << describe(seen);
    }
    // Across the edge between the right and front faces.
    glm::ivec3 corner = skyToward({1, 0.3f, 1});
    // Two directions just either side of the corner between the right and front faces; close
    // brightness means no seam at the edge.
    glm::ivec3 justRight = skyToward({1, 0.3f, 0.97f});
    glm::ivec3 justFront = skyToward({0.97f, 0.3f, 1});
    EXPECT_LT(std::abs(brightness(justRight) - brightness(justFront)), 12)
        << describe(justRight) << " " << describe(justFront) << " " << describe(corner);
}

TEST_F(SkyboxTest, NoFacesGiveThePlainSky)
{
    buildScene();
    EXPECT_EQ(log, "");
    for (const SkyFaceCase& face : kFaces)
        EXPECT_TRUE(isPlainSky(skyToward(face.direction))) << face.file;
}

TEST_F(SkyboxTest, FacesThatDoNotFormACubeGiveThePlainSkyOnce)
{
    struct Case {
        const char* why;
        int width, height; // of the right face; 0 leaves it out
    };
    // All six faces are rewritten first, so the previous case's change to the right face is undone
    // before this case alters it again.
    for (Case c : {Case {"smaller", 4, 4}, {"not square", 8, 4}, {"missing", 0, 0}}) {
        for (const SkyFaceCase& face : kFaces)
            writeFace(face);
        if (c.width)
            writeFace(kFaces[0], c.width, c.height);
        else
            std::filesystem::remove(dir.file(kFaces[0].file));
        buildScene();
        // The warning appears exactly once per scene build, and nothing else is printed.
        EXPECT_EQ(log, "WARNING: Sky faces differ in size or are not square; using the plain sky colour.\n") << c.why;
        for (const SkyFaceCase& face : kFaces)
            EXPECT_TRUE(isPlainSky(skyToward(face.direction))) << c.why << " " << face.file;
    }
}

TEST_F(SkyboxTest, FacesOfAnyChannelCountUploadAsRgb)
{
    for (const SkyFaceCase& face : kFaces)
        writeFace(face);
    // A grey JPEG and a PNG with alpha under the expected names.
    writeJpeg(dir.file("top.jpg"), 8, 8, 1, solidPixels(8, 8, {200}));
    // PNG data under a .jpg name; its alpha of 10 must not change the sky colour seen.
    writePng(dir.file("back.jpg"), 8, 8, 4, solidPixels(8, 8, {30, 220, 220, 10}));
    buildScene();
    // A grey value of 200 must show up as 200 in each of the three channels.
    EXPECT_TRUE(near(skyToward({0, 1, 0}), {200, 200, 200})) << describe(skyToward({0, 1, 0}));
    EXPECT_TRUE(near(skyToward({0, 0, -1}), {30, 220, 220}));
}

TEST_F(SkyboxTest, DrawLeavesDepthLessAndCullingOn)
{
    buildScene();
    // State the draw must reset: the depth test and culling are left set differently from what the
    // draw must leave behind.
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    Camera camera = cameraOnAxis({0, 0, 1}, 1);
    scene->skybox.draw(camera.getViewMatrix(), camera.getProjectionMatrix(96, 96));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}
