// A whole world drawn through both passes and compared with the pictures in
// tests/graphics/reference/, which were drawn by the renderer of one draw
// call per part and pass. Any later way of drawing must give the same
// picture, up to a few rounding-level differences along edges.
// ZORV_WRITE_REFERENCE_PICTURES=1 writes the pictures instead of comparing.
#include "gl_test_support.h"

#include "graphics/camera.h"
#include "graphics/image_decode.h"
#include "graphics/renderer.h"
#include "graphics/shadow_map.h"
#include "graphics/skybox.h"
#include "graphics/textures.h"
#include "graphics/world_passes.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <stb_image.h>

namespace {

constexpr int kWidth = 192, kHeight = 144;
// A channel may be off by this much anywhere (rounding in another order of
// the same arithmetic); beyond it, only a few edge pixels may differ.
constexpr int kChannelTolerance = 8;
constexpr double kDifferingShare = 0.005;

const std::string kReferenceFolder = std::string(ZORV_SOURCE_DIR) + "/tests/graphics/reference/";

Part& add(std::deque<Part>& parts, glm::vec3 position, glm::vec3 size, glm::vec3 colour,
          PartShape shape = PartShape::Block)
{
    Part& part = parts.emplace_back();
    part.position = position;
    part.size = size;
    part.color = colour;
    part.shape = shape;
    return part;
}

// Every kind of part the passes treat differently, overlapping from the
// cameras below, with same-shaped parts scattered through the list.
std::deque<Part> mixedWorld(GLuint ownFace)
{
    std::deque<Part> parts;
    add(parts, {0, -0.5f, 0}, {30, 1, 30}, {0.7f, 0.7f, 0.65f});
    for (int i = 0; i < 12; ++i) {
        const PartShape shape = i % 3 == 0 ? PartShape::Ball : i % 3 == 1 ? PartShape::Wedge : PartShape::Block;
        Part& part = add(parts, {-9.0f + float(i) * 1.6f, 0.6f, -7.0f}, {1.0f, 1.0f + 0.2f * float(i % 3), 1.2f},
                         {float(i % 3) / 2.0f, 0.3f + float(i % 4) / 6.0f, 1.0f - float(i % 5) / 4.0f}, shape);
        part.rotation = {0.0f, float(i) * 25.0f, float(i % 2) * 15.0f};
    }
    add(parts, {-5, 1.5f, 0}, {2, 3, 1.5f}, {0.9f, 0.2f, 0.2f}).rotation = {10, 30, 0};
    add(parts, {4, 1, 0}, {2, 2, 3}, {0.2f, 0.3f, 0.9f}, PartShape::Wedge).rotation = {0, -45, 0};
    add(parts, {-2, 0.75f, 3}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.9f, 0.2f}, PartShape::Cylinder);

    Part& mirror = add(parts, {3, 2.5f, -4}, {5, 4, 0.4f}, {0.8f, 0.8f, 0.8f});
    mirror.rotation = {0, -20, 0};
    mirror.reflectance = 1.0f;
    add(parts, {0, 1, -2}, {2, 2, 2}, {0.2f, 0.8f, 0.3f}, PartShape::Ball).reflectance = 0.5f;

    Part& head = add(parts, {1.5f, 1, 2}, {2, 1, 1}, {1, 0.85f, 0.6f});
    head.name = "Head";
    head.faceTexId = ownFace;
    add(parts, {-0.5f, 1, 2.5f}, {1, 1, 1}, {0.6f, 0.6f, 1}).hasFace = true;
    Part& plainHead = add(parts, {3.5f, 0.5f, 2.5f}, {1, 1, 1}, {0.9f, 0.5f, 0.9f});
    plainHead.name = "Head";

    // Glass of every shape in front of each other, nearest listed first.
    Part& pane = add(parts, {0, 0.9f, 6}, {6, 1.6f, 0.2f}, {1, 0.1f, 0.1f});
    pane.transparency = 0.5f;
    Part& bubble = add(parts, {-1, 1.5f, 5}, {2, 2, 2}, {0.1f, 0.2f, 1}, PartShape::Ball);
    bubble.transparency = 0.4f;
    Part& ramp = add(parts, {1, 1.1f, 4}, {2, 2, 2}, {0.1f, 1, 0.2f}, PartShape::Wedge);
    ramp.transparency = 0.6f;
    ramp.reflectance = 0.4f;
    Part& slab = add(parts, {2.5f, 1.2f, 4.5f}, {1, 2.4f, 3}, {1, 1, 0.2f});
    slab.rotation = {0, 35, 10};
    slab.transparency = 0.3f;
    Part& glassHead = add(parts, {-3, 1, 4}, {1, 1, 1}, {0.9f, 0.9f, 0.9f});
    glassHead.name = "Head";
    glassHead.faceTexId = ownFace;
    glassHead.transparency = 0.25f;

    // Small glass of alternating shapes in a row: apart from the front, in
    // front of each other from the side.
    for (int i = 0; i < 6; ++i) {
        const PartShape shape = i % 3 == 0 ? PartShape::Ball : i % 3 == 1 ? PartShape::Block : PartShape::Wedge;
        Part& bead = add(parts, {-5.0f + float(i) * 2.0f, 0.5f, 8.5f}, {0.8f, 0.8f, 0.8f},
                         {float(i % 2), 0.5f, float((i + 1) % 2)}, shape);
        bead.transparency = 0.3f + 0.1f * float(i % 3);
    }

    // Neither seen nor casting a shadow.
    add(parts, {-3, 2, -1}, {2, 4, 2}, {0, 0, 0}).transparency = 1.0f;
    add(parts, {5, 2, 4}, {2, 4, 2}, {0, 0, 0}).destroyed = true;
    return parts;
}

// Quadrants, top row first: red | green over blue | black, so that a face
// turned or mirrored shows.
std::vector<unsigned char> quadrantPixels()
{
    const int side = 8;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool top = y < side / 2, left = x < side / 2;
            const unsigned char r = top && left ? 255 : 0, g = top && !left ? 255 : 0, b = !top && left ? 255 : 0;
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
    return pixels;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool readPicture(const std::string& path, Picture& picture)
{
    int channels = 0;
    unsigned char* pixels = decodeImageFile(path.c_str(), picture.width, picture.height, channels, 3);
    if (!pixels)
        return false;
    picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
    stbi_image_free(pixels);
    return true;
}

class WorldPicture : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        // Sky faces of clear colours, so that mirrors show which way they look.
        std::filesystem::create_directory_symlink(std::string(ZORV_SOURCE_DIR) + "/shaders", dir.file("shaders"));
        const std::pair<const char*, std::vector<unsigned char>> faces[] = {
            {"right.jpg", {220, 60, 60}}, {"left.jpg", {60, 220, 60}},  {"top.jpg", {90, 90, 230}},
            {"bottom.jpg", {200, 200, 60}}, {"front.jpg", {220, 60, 220}}, {"back.jpg", {60, 220, 220}},
        };
        for (const auto& [file, colour] : faces)
            writeJpeg(dir.file(file), 8, 8, 3, solidPixels(8, 8, colour));
        writePng(dir.file("face.png"), 8, 8, 4, quadrantPixels());
        writePng(dir.file("default_face.png"), 2, 2, 4, solidPixels(2, 2, {30, 30, 30, 255}));

        rig = std::make_unique<Rig>();
        ScopedWorkingDirectory inDir(dir.path());
        stdoutOf([this] {
            rig->renderer.init();
            rig->skybox.init();
            rig->shadowMap.init();
            ownFace = loadTexture("face.png");
            defaultFace = loadTexture("default_face.png");
        });
        ASSERT_NE(ownFace, 0u);
        ASSERT_NE(defaultFace, 0u);
    }

    std::vector<unsigned char> draw(const std::deque<Part>& parts, const Camera& camera)
    {
        const glm::mat4 lightSpace = rig->shadowMap.lightSpaceMatrix(worldLightPosition);
        renderShadowPass(rig->renderer, rig->shadowMap, parts, lightSpace);
        renderMainPass(rig->renderer, rig->skybox, rig->shadowMap, parts, camera, rig->target.framebuffer, kWidth,
                       kHeight, lightSpace, defaultFace);
        glFinish();
        return rig->target.rgbRows();
    }

    // Compares with the stored picture of that name, or writes it.
    void expectLooksAsBefore(const std::string& name, const std::vector<unsigned char>& drawn)
    {
        const std::string stored = kReferenceFolder + name + ".png";
        if (const char* write = std::getenv("ZORV_WRITE_REFERENCE_PICTURES"); write && std::string(write) == "1") {
            std::filesystem::create_directories(kReferenceFolder);
            writePng(stored, kWidth, kHeight, 3, drawn);
            return;
        }
        Picture reference;
        ASSERT_TRUE(readPicture(stored, reference)) << stored;
        ASSERT_EQ(reference.width, kWidth);
        ASSERT_EQ(reference.height, kHeight);

        int differing = 0, largest = 0;
        for (size_t p = 0; p < drawn.size(); p += 3) {
            int worst = 0;
            for (size_t c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(drawn[p + c]) - int(reference.rgb[p + c])));
            largest = std::max(largest, worst);
            differing += worst > kChannelTolerance ? 1 : 0;
        }
        const int allowed = int(kDifferingShare * kWidth * kHeight);
        if (differing > allowed) {
            const std::string seen = (std::filesystem::temp_directory_path() / ("zorv-" + name + ".png")).string();
            writePng(seen, kWidth, kHeight, 3, drawn);
            ADD_FAILURE() << name << ": " << differing << " pixels differ by more than " << kChannelTolerance
                          << " (at most " << allowed << " may), the largest difference is " << largest
                          << "; the picture drawn is " << seen;
        }
    }

    TempDir dir;
    // The drawing objects need a GL context, made in SetUp.
    struct Rig {
        OffscreenTarget target {kWidth, kHeight};
        Renderer renderer;
        Skybox skybox;
        ShadowMap shadowMap;
    };
    std::unique_ptr<Rig> rig;
    GLuint ownFace = 0;
    GLuint defaultFace = 0;
};

} // namespace

TEST_F(WorldPicture, LooksAsBeforeFromEverySide)
{
    const std::deque<Part> world = mixedWorld(ownFace);
    struct View {
        const char* name;
        Camera camera;
    };
    // In front, through all the glass; from the side, where the panes
    // overlap in another order; from behind, facing the mirror's back and
    // the shadows.
    const View views[] = {
        {"mixed_world_front", Camera({0, 6, 15}, {0, 1, 0}, -90, -18)},
        {"mixed_world_side", Camera({-13, 5, 9}, {0, 1, 0}, -35, -15)},
        {"mixed_world_behind", Camera({-4, 9, -16}, {0, 1, 0}, 75, -28)},
    };
    for (const View& view : views)
        expectLooksAsBefore(view.name, draw(world, view.camera));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(WorldPicture, ListOrderChangesNothing)
{
    // The same world listed backwards: opaque parts are hidden by depth and
    // glass is blended farthest first whatever the order it came in.
    const std::deque<Part> world = mixedWorld(ownFace);
    const std::deque<Part> reversed(world.rbegin(), world.rend());
    expectLooksAsBefore("mixed_world_front", draw(reversed, Camera({0, 6, 15}, {0, 1, 0}, -90, -18)));
}
