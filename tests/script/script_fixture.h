#pragma once

#include "script/script_runtime.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

// A client runtime over a small world in a real physics world, with the
// output and chat slots recorded. Tests feed it scripts and steps the way the
// frame loop does.
class ScriptFixture : public testing::Test {
protected:
    ScriptFixture();
    ~ScriptFixture() override;

    // Replaces the runtime; the old one is destroyed first, as the client does.
    // A server runtime serves the paths only servers take.
    void rebuild(ScriptCallbacks callbacks, ScriptSide side = ScriptSide::Client);
    ScriptCallbacks recordingCallbacks();

    void run(const std::string& name, const std::string& source);
    void step(float dt, int times = 1);
    // Steps until what the server sent (scripts, events, replies) has all
    // run. Between two steps it runs only while the frame's time lasts,
    // which a loaded machine may spend sooner: a test that sends more than
    // a little, or sends after slow work, steps until it is done instead of
    // counting on that time.
    void stepUntilServerQueueEmpty(float dt = 1.0f / 60.0f);

    // The output entries joined with line breaks, and whether any contains a
    // text.
    std::string allOutput() const;
    bool outputContains(const std::string& text) const;
    int outputCount(const std::string& text) const;

    // Runs a script whose lines print; returns what they printed, without the
    // "[Test] " prefix, one entry per print ("ERROR " before other lines).
    std::vector<std::string> printed(const std::string& source);
    // The lines printed since the last call, without the script prefix
    // (output lines without one lose their first character).
    std::vector<std::string> takeLines();
    // The message of the error a one-line statement raises, without its
    // position.
    std::string errorOf(const std::string& statement);

    // Adds a native global for tests to call from scripts.
    void installGlobal(const char* name, int (*function)(lua_State*));


    // Adds a part to the world (with a body unless it is a folder) and
    // returns its index.
    int addPart(const std::string& name, int parent = -1);

    std::deque<Part> parts;
    PhysicsWorld physics;
    std::vector<std::string> output;
    std::vector<std::string> chat;
    std::unique_ptr<ScriptRuntime> runtime;
};

// Runs the function with a clock that moves `increment` seconds per reading.
class RacingClock {
public:
    explicit RacingClock(double increment);
    ~RacingClock();
};
