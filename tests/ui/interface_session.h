#pragma once

// A joined game session with a headless interface on top: the real session
// against the test server, the real physics world, interface frames run by
// hand with the mouse and keys set by the test.

#include "graphics/graphics_state.h"
#include "session_fixture.h"
#include "support/headless_interface.h"

#include <chrono>
#include <functional>

class InterfaceSessionTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A press of the left button at `point` (one frame down, one frame up),
    // with the mouse resting there the frame before so windows under it
    // count as hovered.
    void click(ImVec2 point, const std::function<void()>& body);
    // A key held for one frame, then released.
    void pressKey(ImGuiKey key, const std::function<void()>& body);
    // Makes the server hold everything sent before this point: sends a
    // marker message and waits for it.
    void flushToServer();
    size_t sentCount(uint8_t type) const { return server.frameCount(type); }

    HeadlessInterface ui {{1280.0f, 720.0f}};
    Camera savedCamera = graphicsState.mainCamera;
};
