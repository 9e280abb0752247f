#include "graphics/camera.h"
#include "graphics/part_batches.h"
#include "graphics/part_meshes.h"
#include "graphics/shadow_map.h"
#include "graphics/world_passes.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

Part partAt(glm::vec3 position, PartShape shape = PartShape::Block, float transparency = 0.0f)
{
    Part part;
    part.position = position;
    part.shape = shape;
    part.transparency = transparency;
    return part;
}

// A camera at (0, 0, 10) looking along -Z, on a 1280 x 720 window.
struct View {
    Camera camera {{0, 0, 10}, {0, 1, 0}, -90, 0};
    glm::mat4 viewProjection = camera.getProjectionMatrix(1280, 720) * camera.getViewMatrix();
};

PartBatches mainBatchesOf(const std::deque<Part>& parts, unsigned int defaultFace = 0)
{
    View view;
    PartBatches out;
    collectMainBatches(parts, view.camera.position, view.viewProjection, defaultFace, out);
    return out;
}

// Each batch as its mesh's letter, its face texture, b when blended, and
// its count, e.g. "C2 Cf5:1 Sb1".
std::string describe(const PartBatches& out)
{
    std::string text;
    for (const PartBatch& batch : out.batches) {
        if (!text.empty())
            text += " ";
        text += batch.mesh == PartMesh::Cube ? "C" : batch.mesh == PartMesh::Sphere ? "S" : "W";
        if (batch.faceTexture != 0)
            text += "f" + std::to_string(batch.faceTexture) + ":";
        text += (batch.blended ? "b" : "") + std::to_string(batch.count);
    }
    return text;
}

// Where each instance stands, in buffer order: its x.
std::vector<float> xs(const PartBatches& out)
{
    std::vector<float> result;
    for (const PartInstance& instance : out.instances)
        result.push_back(instance.model[3].x);
    return result;
}

} // namespace

TEST(PartBatches, ShadowPassIsOneBatchPerMeshInListOrder)
{
    std::deque<Part> parts;
    for (int i = 0; i < 9; ++i)
        parts.push_back(partAt({float(i), 0, 0}, i % 3 == 0 ? PartShape::Ball : i % 3 == 1 ? PartShape::Cylinder
                                                                                          : PartShape::Wedge));
    parts[4].destroyed = true;
    parts[5].transparency = 1.0f; // nobody sees it, so it darkens nothing
    parts[7].transparency = 0.5f; // glass casts a shadow
    PartBatches out;
    collectShadowBatches(parts, ShadowMap::lightSpaceMatrix(worldLightPosition), out);
    EXPECT_EQ(describe(out), "C2 S3 W2");
    EXPECT_EQ(xs(out), (std::vector<float> {1, 7, 0, 3, 6, 2, 8}));
    EXPECT_EQ(out.instances[0].model, partModelMatrix(parts[1]));

    collectShadowBatches({}, ShadowMap::lightSpaceMatrix(worldLightPosition), out);
    EXPECT_TRUE(out.batches.empty());
    EXPECT_TRUE(out.instances.empty());
}

TEST(PartBatches, OpaquePartsGroupByMeshAndFace)
{
    Part ownFace = partAt({1, 0, 0});
    ownFace.name = "Head";
    ownFace.faceTexId = 9;
    Part defaultHead = partAt({2, 0, 0});
    defaultHead.name = "Head";
    Part facePart = partAt({3, 0, 0});
    facePart.hasFace = true;
    facePart.faceTexId = 9; // only heads wear their own face
    Part lowercase = partAt({4, 0, 0});
    lowercase.name = "head";
    lowercase.faceTexId = 9;
    const std::deque<Part> parts {partAt({0, 0, 0}), ownFace, defaultHead, partAt({5, 0, 0}, PartShape::Ball),
                                  facePart, lowercase};

    PartBatches out = mainBatchesOf(parts, 5);
    EXPECT_EQ(describe(out), "C2 Cf5:2 Cf9:1 S1");
    EXPECT_EQ(xs(out), (std::vector<float> {0, 4, 2, 3, 1, 5}));
    for (const PartInstance& instance : out.instances)
        EXPECT_EQ(instance.showsFace, instance.model[3].x >= 1 && instance.model[3].x <= 3 ? 1.0f : 0.0f);

    // Without face images no part shows a face, and a head without its own
    // joins the plain parts.
    EXPECT_EQ(describe(mainBatchesOf(parts, 0)), "C4 Cf9:1 S1");
}

TEST(PartBatches, InstancesCarryWhatTheProgramsRead)
{
    Part part = partAt({1, 2, 3}, PartShape::Wedge, 0.25f);
    part.size = {2, 4, 8};
    part.rotation = {10, 20, 30};
    part.color = {0.1f, 0.2f, 0.3f};
    part.reflectance = 0.75f;
    PartBatches out = mainBatchesOf({part});
    ASSERT_EQ(out.instances.size(), 1u);
    const PartInstance& instance = out.instances[0];
    EXPECT_EQ(instance.model, partModelMatrix(part));
    EXPECT_EQ(instance.colour, glm::vec4(0.1f, 0.2f, 0.3f, 0.25f));
    EXPECT_EQ(instance.size, part.size);
    EXPECT_EQ(instance.reflectance, 0.75f);
    // The normal matrix keeps normals at right angles to the stretched faces.
    const glm::vec3 alongFace = glm::mat3(instance.model) * glm::vec3(1, 1, 0);
    const glm::vec3 normal = instance.normalMatrix * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(alongFace, normal), 0.0f, 1e-4f);
}

TEST(PartBatches, GlassIsDrawnFarthestFirstAndSplitOnlyWhereItOverlaps)
{
    struct Case {
        const char* what;
        std::deque<Part> parts;
        const char* batches;
        std::vector<float> xs;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Part longPane = partAt({0, 0, 0}, PartShape::Block, 0.5f);
    longPane.size = {1, 1, 30};
    const Case cases[] = {
        // In a line along the view, each covering the one behind it.
        {"overlapping",
         {partAt({0, 0, 6}, PartShape::Ball, 0.5f), partAt({0.1f, 0, 0}, PartShape::Ball, 0.5f),
          partAt({0.2f, 0, 2}, PartShape::Block, 0.5f), partAt({0.3f, 0, 4}, PartShape::Ball, 0.5f)},
         "Sb1 Cb1 Sb2",
         {0.1f, 0.2f, 0.3f, 0}},
        // Side by side: each shape is one draw, still farthest first.
        {"apart",
         {partAt({-6, 0, 0}, PartShape::Ball, 0.5f), partAt({-2, 0, 0.5f}, PartShape::Block, 0.5f),
          partAt({2, 0, 1}, PartShape::Ball, 0.5f), partAt({6, 0, 1.5f}, PartShape::Block, 0.5f)},
         "Sb2 Cb2",
         {-6, 2, 6, -2}},
        // A pane around the eye may cover anything after it.
        {"around the eye",
         {partAt({-6, 0, -2}, PartShape::Ball, 0.5f), longPane, partAt({3, 0, 4}, PartShape::Ball, 0.5f)},
         "Sb1 Cb1 Sb1",
         {-6, 0, 3}},
        // Somewhere no number can say: farthest, and over everything.
        {"lost",
         {partAt({-6, 0, 0}, PartShape::Ball, 0.5f), partAt({nan, 0, 0}, PartShape::Block, 0.5f),
          partAt({6, 0, 0}, PartShape::Block, 0.5f)},
         "Cb2 Sb1",
         {nan, 6, -6}},
    };
    for (const Case& c : cases) {
        Part ground = partAt({0, -3, 0});
        std::deque<Part> parts = c.parts;
        parts.push_front(ground);
        PartBatches out = mainBatchesOf(parts);
        EXPECT_EQ(describe(out), std::string("C1 ") + c.batches) << c.what;
        std::vector<float> order = xs(out);
        ASSERT_EQ(order.size(), c.xs.size() + 1) << c.what;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            if (std::isnan(c.xs[i])) {
                EXPECT_TRUE(std::isnan(order[i + 1])) << c.what << " " << i;
            } else {
                EXPECT_EQ(order[i + 1], c.xs[i]) << c.what << " " << i;
            }
        }
    }
}

TEST(PartBatches, LargestWorldNeedsAFewDrawsWhateverItsSize)
{
    // The benchmark's world of 489 parts, then two of them side by side:
    // the number of draws stays small (6 and 10 today: glass of different
    // shapes in front of each other must still take turns). The few parts
    // out of view are left out.
    View view;
    view.camera = Camera({0, 30, 60}, {0, 1, 0}, -90, -30);
    view.viewProjection = view.camera.getProjectionMatrix(1280, 720) * view.camera.getViewMatrix();
    for (int copies : {1, 2}) {
        std::deque<Part> parts;
        for (int copy = 0; copy < copies; ++copy)
            for (int i = 0; i < 489; ++i) {
                Part part = partAt({float(i % 23) * 3.0f - 33.0f + float(copy) * 70.0f, float(i % 3),
                                    float(i / 23) * 3.0f - 33.0f},
                                   i % 11 == 0 ? PartShape::Ball : i % 13 == 0 ? PartShape::Wedge : PartShape::Block,
                                   i % 17 == 0 ? 0.5f : 0.0f);
                part.size = {2.0f, 1.0f + float(i % 4), 2.0f};
                part.rotation = {0.0f, float(i * 7 % 360), 0.0f};
                if (i % 19 == 0)
                    part.name = "Head";
                parts.push_back(part);
            }
        PartBatches shadow, main;
        collectShadowBatches(parts, ShadowMap::lightSpaceMatrix(worldLightPosition), shadow);
        collectMainBatches(parts, view.camera.position, view.viewProjection, 0, main);
        EXPECT_EQ(shadow.batches.size(), 3u) << copies;
        EXPECT_LE(main.batches.size(), 12u) << copies << ": " << describe(main);
        EXPECT_LE(main.instances.size(), size_t(489 * copies)) << copies;
        EXPECT_GE(main.instances.size(), size_t(480)) << copies;
        EXPECT_EQ(shadow.instances.size(), size_t(489 * copies)) << copies;
    }
}
