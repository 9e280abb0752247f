// The shadow pass keeps the still parts' depth and draws only what moved
// over a copy of it; whatever happens to the world, the map the main pass
// reads must hold what drawing every part afresh puts there.
#include "pixel_scene.h"

#include "graphics/world_passes.h"

#include <cstring>
#include <functional>
#include <limits>

namespace {

// Counts the GL's draws while it lives.
class DrawCounter {
public:
    DrawCounter()
    {
        realArrays = epoxy_glDrawArraysInstanced;
        realElements = epoxy_glDrawElementsInstanced;
        epoxy_glDrawArraysInstanced = countArrays;
        epoxy_glDrawElementsInstanced = countElements;
        draws = 0;
    }
    ~DrawCounter()
    {
        epoxy_glDrawArraysInstanced = realArrays;
        epoxy_glDrawElementsInstanced = realElements;
    }
    DrawCounter(const DrawCounter&) = delete;
    DrawCounter& operator=(const DrawCounter&) = delete;

    static inline int draws = 0;

private:
    static void GLAPIENTRY countArrays(GLenum mode, GLint first, GLsizei count, GLsizei instances)
    {
        ++draws;
        realArrays(mode, first, count, instances);
    }
    static void GLAPIENTRY countElements(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                         GLsizei instances)
    {
        ++draws;
        realElements(mode, count, type, indices, instances);
    }
    static inline PFNGLDRAWARRAYSINSTANCEDPROC realArrays = nullptr;
    static inline PFNGLDRAWELEMENTSINSTANCEDPROC realElements = nullptr;
};

std::vector<float> depthOf(GLuint texture, int width, int height)
{
    std::vector<float> depth(size_t(width) * size_t(height));
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return depth;
}

// A floor, a row of blocks of every shape, and a character's few parts.
std::deque<Part> smallWorld()
{
    std::deque<Part> parts;
    Part floor = blockAt({0, -0.5f, 0}, {0.7f, 0.7f, 0.7f});
    floor.size = {60, 1, 60};
    parts.push_back(floor);
    for (int i = 0; i < 9; ++i) {
        Part part = blockAt({float(i) * 3.0f - 12.0f, 1.0f, -4.0f}, {0.5f, 0.5f, 0.5f},
                            i % 3 == 0 ? PartShape::Ball : i % 3 == 1 ? PartShape::Wedge : PartShape::Block);
        part.size = {1.5f, 2.0f + float(i % 2), 1.5f};
        part.rotation = {0, float(i) * 20.0f, 0};
        parts.push_back(part);
    }
    for (int i = 0; i < 3; ++i)
        parts.push_back(blockAt({0, 1.0f + float(i), 3}, {0.9f, 0.6f, 0.5f}));
    return parts;
}

class ShadowCache : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        inSource = std::make_unique<ScopedWorkingDirectory>(ZORV_SOURCE_DIR);
        stdoutOf([this] {
            scene = std::make_unique<PixelScene>();
            fresh = std::make_unique<ShadowMap>();
            fresh->init();
        });
        // The GL's entry points are looked up on their first call, which
        // must not go through the counter.
        renderShadowPass(scene->renderer, *fresh, smallWorld(), lightSpace);
    }

    // One frame's shadow pass through the cached map; the number of draws.
    int shadowPass(const std::deque<Part>& parts)
    {
        DrawCounter counter;
        renderShadowPass(scene->renderer, scene->shadowMap, parts, lightSpace);
        return DrawCounter::draws;
    }

    // The cached map against every part drawn afresh into another one.
    void expectSameAsFreshDraw(const std::deque<Part>& parts, const std::string& what)
    {
        shadowPass(parts);
        fresh->casters.forget();
        renderShadowPass(scene->renderer, *fresh, parts, lightSpace);
        glFinish();
        const auto cached = depthOf(scene->shadowMap.depthTexture, fresh->width, fresh->height);
        const auto expected = depthOf(fresh->depthTexture, fresh->width, fresh->height);
        size_t differing = 0;
        for (size_t i = 0; i < cached.size(); ++i)
            differing += std::memcmp(&cached[i], &expected[i], sizeof(float)) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0u) << what;
        // The map is not trivially empty: the floor at least is drawn.
        size_t near = 0;
        for (float depth : expected)
            near += depth < 1.0f ? 1 : 0;
        EXPECT_GT(near, expected.size() / 100) << what;
    }

    std::unique_ptr<ScopedWorkingDirectory> inSource;
    std::unique_ptr<PixelScene> scene;
    std::unique_ptr<ShadowMap> fresh;
    const glm::mat4 lightSpace = ShadowMap::lightSpaceMatrix(worldLightPosition);
};

} // namespace

TEST_F(ShadowCache, StillWorldIsDrawnOnceThenOnlyWhatMoves)
{
    std::deque<Part> parts = smallWorld();
    EXPECT_GT(shadowPass(parts), 0);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(shadowPass(parts), 0) << frame;
    // The same world handed over as a copy is still the same world.
    const std::deque<Part> copy = parts;
    EXPECT_EQ(shadowPass(copy), 0);
    // Colour and reflectance leave no depth behind.
    parts[3].color = {1, 0, 0};
    parts[3].reflectance = 0.5f;
    EXPECT_EQ(shadowPass(parts), 0);

    // A character starts to walk: the still parts are drawn again without
    // it, then each frame draws its one moving part, one batch, over the
    // kept map.
    parts.back().position.x += 0.25f;
    EXPECT_GT(shadowPass(parts), 1);
    for (int frame = 0; frame < 5; ++frame) {
        parts.back().position.x += 0.25f;
        EXPECT_EQ(shadowPass(parts), 1) << frame;
    }
    // Once it has stood long enough it joins the still parts, and nothing is
    // drawn again.
    for (int frame = 0; frame < ShadowCasterTracker::kFramesToSettle + 5; ++frame)
        shadowPass(parts);
    EXPECT_EQ(shadowPass(parts), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShadowCache, MapMatchesAFreshDrawWhateverChanges)
{
    std::deque<Part> parts = smallWorld();
    const size_t walker = parts.size() - 1;
    struct Step {
        const char* what;
        std::function<void(std::deque<Part>&)> change;
    };
    const Step steps[] = {
        {"first frame", [](std::deque<Part>&) {}},
        {"nothing changed", [](std::deque<Part>&) {}},
        {"a still part moves", [&](std::deque<Part>& p) { p[walker].position.x += 1.5f; }},
        {"it moves on", [&](std::deque<Part>& p) { p[walker].position.z -= 2.0f; }},
        {"another moves too", [](std::deque<Part>& p) { p[2].position.y += 1.0f; }},
        {"one of them stops", [&](std::deque<Part>& p) { p[walker].position.z -= 1.0f; }},
        {"a moving part is destroyed", [](std::deque<Part>& p) { p[2].destroyed = true; }},
        {"a moving part leaves the box", [&](std::deque<Part>& p) { p[walker].position = {300, 0, -300}; }},
        {"and comes back", [&](std::deque<Part>& p) { p[walker].position = {-3, 1, 2}; }},
        {"a moving part grows", [&](std::deque<Part>& p) { p[walker].size = {6, 1, 6}; }},
        {"and shrinks", [&](std::deque<Part>& p) { p[walker].size = {1, 1, 1}; }},
        {"turned", [](std::deque<Part>& p) { p[4].rotation.x = 30.0f; }},
        {"resized", [](std::deque<Part>& p) { p[5].size = {4, 4, 4}; }},
        {"reshaped", [](std::deque<Part>& p) { p[6].shape = PartShape::Ball; }},
        {"out of the light's box", [](std::deque<Part>& p) { p[7].position = {400, 0, 400}; }},
        {"back into it", [](std::deque<Part>& p) { p[7].position = {6, 2, 6}; }},
        {"added", [](std::deque<Part>& p) { p.push_back(blockAt({-6, 3, 6}, {1, 1, 1})); }},
        {"added outside the box", [](std::deque<Part>& p) { p.push_back(blockAt({500, 0, 0}, {1, 1, 1})); }},
        {"removed from the end", [](std::deque<Part>& p) { p.pop_back(); p.pop_back(); }},
        {"removed from the middle", [](std::deque<Part>& p) { p.erase(p.begin() + 3); }},
        {"destroyed", [](std::deque<Part>& p) { p[1].destroyed = true; }},
        {"fully transparent", [](std::deque<Part>& p) { p[4].transparency = 1.0f; }},
        {"glass again", [](std::deque<Part>& p) { p[4].transparency = 0.5f; }},
        {"listed backwards", [](std::deque<Part>& p) { p = std::deque<Part>(p.rbegin(), p.rend()); }},
        {"placed nowhere", [](std::deque<Part>& p) { p[4].position.x = std::numeric_limits<float>::quiet_NaN(); }},
        {"placed again", [](std::deque<Part>& p) { p[4].position.x = 2.0f; }},
    };
    for (const Step& step : steps) {
        step.change(parts);
        expectSameAsFreshDraw(parts, step.what);
    }
    // Every part settles, then one moves after all.
    for (int frame = 0; frame < ShadowCasterTracker::kFramesToSettle + 2; ++frame)
        shadowPass(parts);
    expectSameAsFreshDraw(parts, "all settled");
    parts[3].position.y += 2.0f;
    expectSameAsFreshDraw(parts, "a settled part moves");

    // The world is emptied and another one loaded.
    shadowPass({});
    std::deque<Part> other = smallWorld();
    for (Part& part : other)
        part.position.x += 5.0f;
    expectSameAsFreshDraw(other, "another world");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
