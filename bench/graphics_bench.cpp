// CPU time to submit one in-game frame of the largest world a server can
// send (489 parts): the shadow pass and the sky and part pass, with the draw
// calls counted per part and those of the shadow pass apart. The GPU's own
// work is waited for outside the timing.
#include "graphics/renderer.h"
#include "graphics/shadow_map.h"
#include "graphics/skybox.h"
#include "graphics/window.h"
#include "graphics/world_passes.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kLargestWorld = 489;
long long drawCalls = 0;

PFNGLDRAWARRAYSPROC realDrawArrays = nullptr;
PFNGLDRAWELEMENTSPROC realDrawElements = nullptr;
PFNGLDRAWARRAYSINSTANCEDPROC realDrawArraysInstanced = nullptr;
PFNGLDRAWELEMENTSINSTANCEDPROC realDrawElementsInstanced = nullptr;

void GLAPIENTRY countedDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    ++drawCalls;
    realDrawArrays(mode, first, count);
}

void GLAPIENTRY countedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++drawCalls;
    realDrawElements(mode, count, type, indices);
}

void GLAPIENTRY countedDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    ++drawCalls;
    realDrawArraysInstanced(mode, first, count, instances);
}

void GLAPIENTRY countedDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                             GLsizei instances)
{
    ++drawCalls;
    realDrawElementsInstanced(mode, count, type, indices, instances);
}

bool haveDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// A world of blocks with some balls, wedges, glass and heads, on a grid.
std::deque<Part> largestWorld()
{
    std::deque<Part> parts;
    for (int i = 0; i < kLargestWorld; ++i) {
        Part part;
        part.position = {float(i % 23) * 3.0f - 33.0f, float(i % 3), float(i / 23) * 3.0f - 33.0f};
        part.size = {2.0f, 1.0f + float(i % 4), 2.0f};
        part.rotation = {0.0f, float(i * 7 % 360), 0.0f};
        part.color = {float(i % 5) / 5.0f, 0.5f, float(i % 7) / 7.0f};
        part.shape = i % 11 == 0 ? PartShape::Ball : i % 13 == 0 ? PartShape::Wedge : PartShape::Block;
        part.transparency = i % 17 == 0 ? 0.5f : 0.0f;
        if (i % 19 == 0)
            part.name = "Head";
        parts.push_back(part);
    }
    return parts;
}

struct Rig {
    Rig() : window(1280, 720, "graphics bench")
    {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // Keep the start-up log lines out of the benchmark's table.
        std::fflush(stdout);
        int table = dup(STDOUT_FILENO);
        int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        close(nowhere);
        renderer.init();
        skybox.init();
        shadowMap.init();
        emptyShadowMap.init();
        std::fflush(stdout);
        dup2(table, STDOUT_FILENO);
        close(table);
    }
    // Counts the shadow pass's draws apart, once the entry points are
    // counted at all.
    void frame(const std::deque<Part>& world, const Camera& seenFrom, ShadowMap& shadows)
    {
        glm::mat4 lightSpace = shadows.lightSpaceMatrix(worldLightPosition);
        const long long before = drawCalls;
        renderShadowPass(renderer, shadows, world, lightSpace);
        shadowDraws += drawCalls - before;
        renderMainPass(renderer, skybox, shadows, world, seenFrom, 0, 1280, 720, lightSpace, 0);
    }
    void frame() { frame(parts, camera, shadowMap); }

    Window window;
    Renderer renderer;
    Skybox skybox;
    ShadowMap shadowMap;
    // The empty world keeps its own, so that switching worlds costs neither.
    ShadowMap emptyShadowMap;
    std::deque<Part> parts = largestWorld();
    Camera camera {{0.0f, 30.0f, 60.0f}, {0.0f, 1.0f, 0.0f}, -90.0f, -30.0f};
    long long shadowDraws = 0;
};

// The first frame resolves the GL entry points; count from then on. Null
// without a display.
std::unique_ptr<Rig> countingRig(benchmark::State& state)
{
    if (!haveDisplay()) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return nullptr;
    }
    std::filesystem::current_path(ZORV_SOURCE_DIR);
    std::string error;
    if (!startWindowLibrary(error)) {
        state.SkipWithError(("the windowing library did not start: " + error).c_str());
        return nullptr;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    auto rig = std::make_unique<Rig>();
    rig->frame();
    rig->frame(std::deque<Part>(), rig->camera, rig->emptyShadowMap);
    glFinish();
    realDrawArrays = epoxy_glDrawArrays;
    realDrawElements = epoxy_glDrawElements;
    epoxy_glDrawArrays = countedDrawArrays;
    epoxy_glDrawElements = countedDrawElements;
    realDrawArraysInstanced = epoxy_glDrawArraysInstanced;
    realDrawElementsInstanced = epoxy_glDrawElementsInstanced;
    epoxy_glDrawArraysInstanced = countedDrawArraysInstanced;
    epoxy_glDrawElementsInstanced = countedDrawElementsInstanced;
    drawCalls = 0;
    rig->shadowDraws = 0;
    return rig;
}

void stopCounting()
{
    epoxy_glDrawArrays = realDrawArrays;
    epoxy_glDrawElements = realDrawElements;
    epoxy_glDrawArraysInstanced = realDrawArraysInstanced;
    epoxy_glDrawElementsInstanced = realDrawElementsInstanced;
}

// Nothing in the world moves from frame to frame.
void BM_SubmitLargestWorldFrame(benchmark::State& state)
{
    auto rig = countingRig(state);
    if (!rig)
        return;
    for (auto _ : state) {
        rig->frame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    stopCounting();
    const double frames = double(state.iterations());
    state.counters["parts"] = kLargestWorld;
    // The sky's one draw is counted with the parts.
    state.counters["draw_calls_per_part"] = double(drawCalls) / frames / kLargestWorld;
    state.counters["shadowDrawsPerStaticFrame"] = double(rig->shadowDraws) / frames;
}
BENCHMARK(BM_SubmitLargestWorldFrame)->Unit(benchmark::kMicrosecond);

// Two characters' worth of parts walk every frame through the static world.
void BM_SubmitLargestWorldFrameWithWalkers(benchmark::State& state)
{
    auto rig = countingRig(state);
    if (!rig)
        return;
    constexpr int kWalkers = 12;
    float step = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        step += 0.05f;
        for (int i = 0; i < kWalkers; ++i)
            rig->parts[size_t(i * 37)].position.x = float(i) * 4.0f - 24.0f + std::sin(step + float(i));
        state.ResumeTiming();
        rig->frame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    stopCounting();
    state.counters["parts"] = kLargestWorld;
    state.counters["shadowDrawsPerFrame"] = double(rig->shadowDraws) / double(state.iterations());
}
BENCHMARK(BM_SubmitLargestWorldFrameWithWalkers)->Unit(benchmark::kMicrosecond);

// The camera turned away from the whole world, against the same frame of
// an empty world: each frame timed until the GL has finished it, as the
// picture is only shown then.
void BM_SubmitFrameFacingAway(benchmark::State& state)
{
    auto rig = countingRig(state);
    if (!rig)
        return;
    const Camera away {{0.0f, 30.0f, 60.0f}, {0.0f, 1.0f, 0.0f}, 90.0f, 10.0f};
    const std::deque<Part> empty;
    using Clock = std::chrono::steady_clock;
    Clock::duration worldTime {}, emptyTime {};
    for (auto _ : state) {
        auto start = Clock::now();
        rig->frame(rig->parts, away, rig->shadowMap);
        glFinish();
        worldTime += Clock::now() - start;
        state.PauseTiming();
        start = Clock::now();
        rig->frame(empty, away, rig->emptyShadowMap);
        glFinish();
        emptyTime += Clock::now() - start;
        state.ResumeTiming();
    }
    stopCounting();
    state.counters["parts"] = kLargestWorld;
    state.counters["perEmptyWorld"] =
        emptyTime.count() > 0 ? double(worldTime.count()) / double(emptyTime.count()) : 0.0;
}
BENCHMARK(BM_SubmitFrameFacingAway)->Unit(benchmark::kMicrosecond);

} // namespace
