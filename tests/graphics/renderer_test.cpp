#include "pixel_scene.h"

#include "graphics/textures.h"
#include "support/temp_dir.h"

#include <limits>

namespace {

constexpr int kRed = 0, kGreen = 1, kBlue = 2;

class RendererPixels : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        inSource = std::make_unique<ScopedWorkingDirectory>(ZORV_SOURCE_DIR);
        stdoutOf([this] { scene = std::make_unique<PixelScene>(); });
    }

    // A 2 x 2 opaque texture of one colour, standing in for a face image.
    GLuint plainTexture(std::vector<unsigned char> rgba)
    {
        std::string path = images.file("t" + std::to_string(made++) + ".png");
        writePng(path, 2, 2, 4, solidPixels(2, 2, rgba));
        GLuint texture = 0;
        stdoutOf([&] { texture = loadTexture(path.c_str()); });
        return texture;
    }

    TempDir images;
    int made = 0;
    std::unique_ptr<ScopedWorkingDirectory> inSource;
    std::unique_ptr<PixelScene> scene;
    const Camera front = cameraOnAxis({0, 0, 1}, 4);
};

} // namespace

TEST_F(RendererPixels, PlainBlockDrawsBeforeAnyFace)
{
    scene->draw({blockAt({0, 0, 0}, {1, 0, 0})}, front);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(dominantChannel(scene->centre()), kRed) << describe(scene->centre());
    EXPECT_TRUE(isPlainSky(scene->target.pixel(2, 2)));
}

TEST_F(RendererPixels, ShapesByNumber)
{
    // Just inside the corner of the front face: a block covers it, a ball
    // leaves it to the sky.
    const glm::vec3 corner {0.42f, 0.42f, 0.5f};
    struct Case {
        PartShape shape;
        bool cornerCovered;
    };
    for (Case c : {Case {PartShape::Block, true}, {PartShape::Ball, false}, {PartShape::Cylinder, true},
                   {PartShape(99), true}, {PartShape(-1), true}}) {
        scene->draw({blockAt({0, 0, 0}, {0, 0, 1}, c.shape)}, front);
        EXPECT_EQ(dominantChannel(scene->centre()), kBlue) << "shape " << int(c.shape);
        if (c.cornerCovered) {
            EXPECT_EQ(dominantChannel(scene->at(corner)), kBlue) << "shape " << int(c.shape);
        } else {
            EXPECT_TRUE(isPlainSky(scene->at(corner))) << "shape " << int(c.shape);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererPixels, WedgeSlopesDownToTheFront)
{
    // Seen from +X: the upper front is empty, the lower back is solid.
    Camera side = cameraOnAxis({1, 0, 0}, 4);
    scene->draw({blockAt({0, 0, 0}, {0, 1, 0}, PartShape::Wedge)}, side);
    EXPECT_TRUE(isPlainSky(scene->at({0.5f, 0.3f, 0.3f})));
    EXPECT_EQ(dominantChannel(scene->at({0.5f, -0.3f, -0.3f})), kGreen);
    EXPECT_EQ(dominantChannel(scene->at({0.5f, 0.4f, -0.45f})), kGreen);

    // From the front the slope faces the eye all the way up.
    scene->draw({blockAt({0, 0, 0}, {0, 1, 0}, PartShape::Wedge)}, front);
    EXPECT_EQ(dominantChannel(scene->at({0, 0.4f, -0.4f})), kGreen);
    EXPECT_EQ(dominantChannel(scene->at({0, -0.4f, 0.4f})), kGreen);
}

TEST_F(RendererPixels, TransparentPartBlendsAndRestoresState)
{
    Part glass = blockAt({0, 0, 1}, {1, 0, 0});
    glass.transparency = 0.5f;
    scene->draw({blockAt({0, 0, -1}, {0, 0, 1}), glass}, front);
    // Culling is off for the glass, so its back and front each let half through.
    glm::ivec3 seen = scene->centre();
    EXPECT_GT(seen.r, 50) << describe(seen);
    EXPECT_GT(seen.b, 25) << describe(seen);
    EXPECT_LT(seen.b, 100) << describe(seen);

    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    // Fully transparent: nothing of it shows.
    glass.transparency = 1.0f;
    scene->draw({blockAt({0, 0, -1}, {0, 0, 1}), glass}, front);
    EXPECT_EQ(dominantChannel(scene->centre()), kBlue);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererPixels, GlassTintsWhatIsBehindItWhateverTheListOrder)
{
    // Characters are appended to the world last, behind any glass that
    // came with the world.
    Part glass = blockAt({0, 0, 1}, {1, 0, 0});
    glass.transparency = 0.5f;
    const Part behind = blockAt({0, 0, -1}, {0, 0, 1});
    scene->draw({glass, behind}, front);
    glm::ivec3 seen = scene->centre();
    EXPECT_GT(seen.r, 50) << describe(seen);
    EXPECT_LT(seen.b, 100) << describe(seen);

    // Two panes in front of each other: the nearer one is blended last.
    Part nearPane = blockAt({0, 0, 1.5f}, {1, 0, 0});
    nearPane.size = {1, 1, 0.2f};
    nearPane.transparency = 0.5f;
    Part farPane = blockAt({0, 0, 0.5f}, {0, 1, 0});
    farPane.size = {1, 1, 0.2f};
    farPane.transparency = 0.5f;
    // A pane somewhere no number can say doesn't upset the order.
    Part lost = nearPane;
    lost.position = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    for (const std::deque<Part>& order : {std::deque<Part> {nearPane, farPane, behind},
                                          std::deque<Part> {behind, farPane, nearPane},
                                          std::deque<Part> {lost, nearPane, lost, farPane, lost, behind}}) {
        scene->draw(order, front);
        seen = scene->centre();
        EXPECT_GT(seen.r, seen.g + 20) << describe(seen);
        EXPECT_GT(seen.g, seen.b) << describe(seen);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererPixels, FaceImageIsUprightAndNotMirrored)
{
    // Quadrants, top row first: red | green over blue | black.
    const int side = 8;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            bool top = y < side / 2, left = x < side / 2;
            std::vector<unsigned char> rgba = top ? (left ? std::vector<unsigned char> {255, 0, 0, 255}
                                                          : std::vector<unsigned char> {0, 255, 0, 255})
                                                  : (left ? std::vector<unsigned char> {0, 0, 255, 255}
                                                          : std::vector<unsigned char> {0, 0, 0, 255});
            pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        }
    std::string path = images.file("quadrants.png");
    writePng(path, side, side, 4, pixels);
    GLuint texture = 0;
    stdoutOf([&] { texture = loadTexture(path.c_str()); });
    ASSERT_NE(texture, 0u);

    // Seen from in front of the face, as another player would see it.
    Part head = blockAt({0, 0, 0}, {1, 1, 1});
    head.name = "Head";
    head.faceTexId = texture;
    scene->draw({head}, front);
    EXPECT_EQ(dominantChannel(scene->at({-0.25f, 0.25f, 0.5f})), kRed) << describe(scene->at({-0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(dominantChannel(scene->at({0.25f, 0.25f, 0.5f})), kGreen) << describe(scene->at({0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(dominantChannel(scene->at({-0.25f, -0.25f, 0.5f})), kBlue);
    EXPECT_LT(brightness(scene->at({0.25f, -0.25f, 0.5f})), 60);
}

TEST_F(RendererPixels, FacesShowOnTheFrontOfHeadsAndFaceParts)
{
    GLuint green = plainTexture({0, 255, 0, 255});
    GLuint blue = plainTexture({0, 0, 255, 255});
    ASSERT_NE(green, 0u);
    ASSERT_NE(blue, 0u);
    const Camera back = cameraOnAxis({0, 0, -1}, 4);

    struct Case {
        const char* name;
        bool hasFace;
        GLuint faceTexId;
        GLuint defaultFace;
        int frontColour;
    };
    const Case cases[] = {
        {"Head", false, 0, green, kGreen},   // a head without its own face wears the default one
        {"Head", false, blue, green, kBlue}, // its own face wins
        {"Torso", true, blue, green, kGreen}, // a face part that is no head: always the default face
        {"Torso", false, blue, green, kRed}, // no face at all
        {"head", false, blue, green, kRed},  // the name is matched exactly
        {"Head", false, 0, 0, kRed},         // no face images loaded
    };
    for (const Case& c : cases) {
        Part part = blockAt({0, 0, 0}, {1, 0, 0});
        part.name = c.name;
        part.hasFace = c.hasFace;
        part.faceTexId = c.faceTexId;
        scene->draw({part}, front, c.defaultFace);
        EXPECT_EQ(dominantChannel(scene->centre()), c.frontColour) << c.name << " " << c.faceTexId;
        scene->draw({part}, back, c.defaultFace);
        EXPECT_EQ(dominantChannel(scene->centre()), kRed) << "back of " << c.name;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererPixels, BlockShadowsTheFloorAwayFromTheLight)
{
    Part floor = blockAt({0, -0.5f, 0}, {0.8f, 0.8f, 0.8f});
    floor.size = {40, 1, 40};
    Part tower = blockAt({0, 2, 0}, {0.8f, 0.8f, 0.8f});
    tower.size = {2, 4, 2};
    const Camera above = cameraOnAxis({0, 1, 0}, 20);
    // The light stands at (20, 50, 20): the far side is towards -X, -Z.
    const glm::vec3 farSide {-1.8f, 0, -1.8f}, nearSide {1.8f, 0, 1.8f};

    scene->draw({floor, tower}, above);
    int shaded = brightness(scene->at(farSide));
    int lit = brightness(scene->at(nearSide));
    EXPECT_LT(shaded * 4, lit * 3) << shaded << " vs " << lit;

    // Without the tower both spots differ only by the light's angle.
    scene->draw({floor}, above);
    int open = brightness(scene->at(farSide));
    EXPECT_GT(open * 100, lit * 85) << open << " vs " << lit;
    // A destroyed part neither shows nor casts a shadow, and nor does a
    // fully transparent one (a character's root box and folder).
    Part invisible = tower;
    invisible.transparency = 1.0f;
    scene->draw({floor, invisible}, above);
    EXPECT_EQ(brightness(scene->at(farSide)), open);
    tower.destroyed = true;
    scene->draw({floor, tower}, above);
    EXPECT_EQ(brightness(scene->at(farSide)), open);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererPixels, ShadingAndShadowsAgreeFarFromTheOrigin)
{
    // Off to the side of the light's line through the origin, but well
    // inside the shadow map.
    const glm::vec3 spot {60, 0, -60};
    Part floor = blockAt(spot + glm::vec3(0, -0.5f, 0), {0.8f, 0.8f, 0.8f});
    floor.size = {40, 1, 40};
    Part tower = blockAt(spot + glm::vec3(0, 2, 0), {0.8f, 0.8f, 0.8f});
    tower.size = {2, 4, 2};
    const std::deque<Part> scenery {floor, tower};

    // The shadow falls away from the light, towards -X and -Z.
    Camera above(spot + glm::vec3(0, 20, 0), {0, 1, 0}, -90.0f, -89.0f);
    scene->draw(scenery, above);
    int shaded = brightness(scene->at(spot + glm::vec3(-1.8f, 0, -1.8f)));
    int lit = brightness(scene->at(spot + glm::vec3(1.8f, 0, 1.8f)));
    EXPECT_LT(shaded * 4, lit * 3) << shaded << " vs " << lit;

    // So the sides that face +X and +Z are the lit ones, and those facing
    // the shadow are dark.
    struct Side {
        glm::vec3 outward;
        float yaw; // of a camera looking back at it
    };
    auto sideBrightness = [&](Side side) {
        Camera camera(spot + glm::vec3(0, 2, 0) + side.outward * 6.0f, {0, 1, 0}, side.yaw, 0.0f);
        scene->draw(scenery, camera);
        return brightness(scene->at(spot + glm::vec3(0, 2, 0) + side.outward));
    };
    int plusX = sideBrightness({{1, 0, 0}, 180.0f});
    int minusX = sideBrightness({{-1, 0, 0}, 0.0f});
    int plusZ = sideBrightness({{0, 0, 1}, -90.0f});
    int minusZ = sideBrightness({{0, 0, -1}, 90.0f});
    EXPECT_GT(plusX, minusX + 40) << plusX << " vs " << minusX;
    EXPECT_GT(plusZ, minusZ + 40) << plusZ << " vs " << minusZ;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
