// Parts outside the camera's view or the light's box are left out of the
// passes, and no part that could show is.
#include "pixel_scene.h"

#include "graphics/part_batches.h"
#include "graphics/world_passes.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <limits>

namespace {

constexpr int kRed = 0;

class PartCulling : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        inSource = std::make_unique<ScopedWorkingDirectory>(ZORV_SOURCE_DIR);
        stdoutOf([this] { scene = std::make_unique<PixelScene>(); });
    }

    std::unique_ptr<ScopedWorkingDirectory> inSource;
    std::unique_ptr<PixelScene> scene;
    // At (0, 0, 10) looking along -Z; the square view reaches tan(22.5)
    // sideways per unit of distance.
    const Camera front = cameraOnAxis({0, 0, 1}, 10);
};

// Half the view's width at distance 10 from the eye, the plane z = 0.
const float kEdgeAtOrigin = 10.0f * std::tan(glm::radians(22.5f));

} // namespace

TEST_F(PartCulling, MainPassSubmitsEveryPartThatMayShowAndNoOther)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        glm::vec3 position;
        glm::vec3 size;
        glm::vec3 rotation;
        bool submitted;
    };
    const Case cases[] = {
        {"in the middle", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, true},
        {"behind the eye", {0, 0, 12}, {1, 1, 1}, {0, 0, 0}, false},
        {"around the eye", {0, 0, 10}, {1, 1, 1}, {0, 0, 0}, true},
        {"far to the side", {40, 0, 0}, {1, 1, 1}, {0, 0, 0}, false},
        {"above the view", {0, kEdgeAtOrigin + 0.8f, 0}, {1, 1, 1}, {0, 0, 0}, false},
        {"past the far plane", {0, 0, -1200}, {1, 1, 1}, {0, 0, 0}, false},
        {"long enough to reach back in", {0, 0, -1200}, {1, 1, 600}, {0, 0, 0}, true},
        // Its centre is outside, one side reaches in.
        {"over the right edge", {kEdgeAtOrigin + 0.45f, 0, 0}, {1, 1, 1}, {0, 0, 0}, true},
        // Unturned it would miss the view; turned, an edge reaches in.
        {"a turned edge over the edge", {kEdgeAtOrigin + 0.8f, 0, 0}, {1, 1, 1}, {0, 0, 45}, true},
        {"the same unturned", {kEdgeAtOrigin + 0.8f, 0, 0}, {1, 1, 1}, {0, 0, 0}, false},
        // Placed where no number can say: handed to the GL as before.
        {"not a number", {nan, 0, 0}, {1, 1, 1}, {0, 0, 0}, true},
        {"infinitely large", {40, 0, 0}, {inf, 1, 1}, {0, 0, 0}, true},
        {"turned by not a number", {40, 0, 0}, {1, 1, 1}, {nan, 0, 0}, true},
    };
    for (const Case& c : cases) {
        Part part = blockAt(c.position, {1, 0, 0});
        part.size = c.size;
        part.rotation = c.rotation;
        for (float transparency : {0.0f, 0.5f}) {
            part.transparency = transparency;
            scene->draw({part}, front);
            EXPECT_EQ(scene->renderer.mainBatches.instances.size(), c.submitted ? 1u : 0u)
                << c.what << ", transparency " << transparency;
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PartCulling, PartsAtTheViewsEdgeStillShow)
{
    // The rightmost column shows the side of a block whose centre is out
    // of view, and of a turned block whose edge alone reaches in.
    for (const glm::vec3& rotation : {glm::vec3(0, 0, 0), glm::vec3(0, 0, 45)}) {
        Part part = blockAt({kEdgeAtOrigin + (rotation.z == 0 ? 0.45f : 0.8f), 0, 0}, {1, 0, 0});
        part.rotation = rotation;
        scene->draw({part}, front);
        EXPECT_EQ(dominantChannel(scene->target.pixel(PixelScene::kSize - 1, PixelScene::kSize / 2)), kRed)
            << describe(scene->target.pixel(PixelScene::kSize - 1, PixelScene::kSize / 2)) << " turned "
            << rotation.z;
    }
}

TEST(ShadowCulling, LeavesOutOnlyPartsOutsideTheLightsBox)
{
    // Along the light's line of sight through the origin the box ends 200
    // units from the light; sideways it reaches 100 units from that line. A
    // unit block reaches 0.78 units towards the light and 0.71 sideways.
    const glm::vec3 light = worldLightPosition;
    const glm::vec3 along = -light / std::sqrt(glm::dot(light, light));
    const glm::vec3 sideways = glm::normalize(glm::cross(along, glm::vec3(0, 1, 0)));
    const float toFar = 200.0f;
    struct Case {
        const char* what;
        glm::vec3 position;
        bool drawn;
    };
    const Case cases[] = {
        {"at the origin", {0, 0, 0}, true},
        {"touching the far end", light + along * (toFar + 0.4f), true},
        {"past the far end", light + along * (toFar + 1.0f), false},
        {"behind the light", light - along * 5.0f, false},
        {"touching the side", light + along * 50.0f + sideways * 100.4f, true},
        {"past the side", light + along * 50.0f + sideways * 100.8f, false},
        {"far off in the world", {500, 0, 500}, false},
    };
    for (const Case& c : cases) {
        PartBatches out;
        collectShadowBatches({blockAt(c.position, {1, 1, 1})}, ShadowMap::lightSpaceMatrix(light), out);
        EXPECT_EQ(out.instances.size(), c.drawn ? 1u : 0u) << c.what;
    }
}
