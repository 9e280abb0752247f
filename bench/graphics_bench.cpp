// CPU time to submit one in-game frame of the largest world a server can
// send (489 parts): the shadow pass and the sky and part pass, with the draw
// calls counted per part. The GPU's own work is waited for outside the timing.
#include "graphics/renderer.h"
#include "graphics/shadow_map.h"
#include "graphics/skybox.h"
#include "graphics/window.h"
#include "graphics/world_passes.h"

#include <benchmark/benchmark.h>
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
        std::fflush(stdout);
        dup2(table, STDOUT_FILENO);
        close(table);
    }
    void frame()
    {
        glm::mat4 lightSpace = shadowMap.lightSpaceMatrix(worldLightPosition);
        renderShadowPass(renderer, shadowMap, parts, lightSpace);
        renderMainPass(renderer, skybox, shadowMap, parts, camera, 0, 1280, 720, lightSpace, 0);
    }

    Window window;
    Renderer renderer;
    Skybox skybox;
    ShadowMap shadowMap;
    std::deque<Part> parts = largestWorld();
    Camera camera {{0.0f, 30.0f, 60.0f}, {0.0f, 1.0f, 0.0f}, -90.0f, -30.0f};
};

void BM_SubmitLargestWorldFrame(benchmark::State& state)
{
    if (!haveDisplay()) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    std::filesystem::current_path(ZORV_SOURCE_DIR);
    std::string error;
    if (!startWindowLibrary(error)) {
        state.SkipWithError(("the windowing library did not start: " + error).c_str());
        return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    auto rig = std::make_unique<Rig>();

    // The first frame resolves the GL entry points; count from then on.
    rig->frame();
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

    for (auto _ : state) {
        rig->frame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }

    epoxy_glDrawArrays = realDrawArrays;
    epoxy_glDrawElements = realDrawElements;
    epoxy_glDrawArraysInstanced = realDrawArraysInstanced;
    epoxy_glDrawElementsInstanced = realDrawElementsInstanced;
    state.counters["parts"] = kLargestWorld;
    // The sky's one draw is counted with the parts.
    state.counters["draw_calls_per_part"] = double(drawCalls) / double(state.iterations()) / kLargestWorld;
}
BENCHMARK(BM_SubmitLargestWorldFrame)->Unit(benchmark::kMicrosecond);

} // namespace
