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
// runtime and the sound. Frames come at most at the display's refresh rate;
// while the window is hidden or minimised nothing is drawn and each frame
// waits for an event or one refresh period.
void runFrameLoop(FrameObjects& objects);

// One frame of the menu screens on the current window while a website
// request holds the main thread (a password sign-in, start-up's token
// check): the window keeps answering and drawing the screen, busy. A close
// of the window becomes a close request, which ends the request.
void drawWaitingFrame();

// The frame time step: seconds since the previous frame, variable and not
// clamped. The first frame counts from the start of the frame loop, not from
// the start of the process: start-up can take seconds, and a first step
// that long would drop a freshly spawned character through the floor.
void startFrameClock();
float advanceFrameClock();

// The frame loop's own keys, once per frame after the interface frame has
// begun: each press of F3 switches the debug overlay, a press of Escape ends
// a mouse-look drag.
void handleFrameKeys();
