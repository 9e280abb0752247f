#pragma once

#include <deque>

class Window;
class Renderer;
class Skybox;
class ShadowMap;
class PhysicsWorld;
struct Part;

// What main owns and the frame loop draws with.
struct FrameObjects {
    Window& window;
    Renderer& renderer;
    Skybox& skybox;
    ShadowMap& shadowMap;
    PhysicsWorld& physics;
    std::deque<Part>& worldParts;
    float uiScale;
};

// Runs frames until the window is asked to close, then shuts down the script
// runtime and the sound.
void runFrameLoop(FrameObjects& objects);
