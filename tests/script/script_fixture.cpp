/*
 * Supports the script tests by building a ScriptRuntime over the fixture's own parts deque and
 * physics world, with callbacks that append every output line and chat line to vectors the tests
 * then read. Tests add scripts with run, whose top-level code the tests expect to execute during
 * addScript, and move time forward with step. Helpers search, count or strip the recorded lines.
 * The runtime is always destroyed before a replacement is built and before the physics world is
 * cleared. RacingClock swaps in a game clock that advances a fixed amount on every reading for as
 * long as the object lives.
 */
#include "script_fixture.h"

#include "script/runtime_core.h"

#include "platform/game_clock.h"
#include "script/script_state.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>


ScriptFixture::ScriptFixture()
{
    // Clears the shared script state so log and output limits spent by an earlier test don't carry
    // over. Physics is set up before the runtime is built over it.
    resetScriptState();
    physics.init();
    rebuild(recordingCallbacks());
}

ScriptFixture::~ScriptFixture()
{
    // The runtime goes first, while the world it was built over still exists.
    runtime.reset();
    physics.clear();
}

int ScriptFixture::addPart(const std::string& name, int parent)
{
    // parts is a deque, so push_back keeps earlier parts at their addresses and the pointers given
    // to physics stay valid. The first part added gets index 0.
    Part part;
    part.name = name;
    part.parent = parent;
    parts.push_back(part);
    physics.addPart(&parts.back());
    return int(parts.size()) - 1;
}

ScriptCallbacks ScriptFixture::recordingCallbacks()
{
    ScriptCallbacks callbacks;
    // The second argument, the count of bytes left out of the line, is ignored here.
    callbacks.output = [this](const std::string& line, uint64_t) { output.push_back(line); };
    callbacks.chatLine = [this](const std::string& line) { chat.push_back(line); };
    return callbacks;
}

void ScriptFixture::rebuild(ScriptCallbacks callbacks, ScriptSide side)
{
    // The explicit reset frees the old runtime before the new one is built. Without it, the two
    // would exist at once until the assignment.
    runtime.reset();
    runtime = std::make_unique<ScriptRuntime>(parts, physics, std::move(callbacks), side, 1);
}

void ScriptFixture::run(const std::string& name, const std::string& source)
{
    runtime->addScript({name, -1, source, true});
}

void ScriptFixture::step(float dt, int times)
{
    for (int i = 0; i < times; ++i)
        runtime->step(dt);
}

void ScriptFixture::stepUntilServerQueueEmpty(float dt)
{
    // The 10000-step cap keeps a stuck queue from looping forever; the assertion below then fails
    // the test instead.
    for (int i = 0; i < 10000 && !runtime->core().serverQueue.empty(); ++i)
        runtime->step(dt);
    ASSERT_TRUE(runtime->core().serverQueue.empty());
}

std::vector<std::string> ScriptFixture::takeLines()
{
    std::vector<std::string> lines;
    for (const std::string& line : output)
        lines.push_back(line.substr(line.find("] ") + 2));
    output.clear();
    return lines;
}

std::string ScriptFixture::allOutput() const
{
    std::string joined;
    for (const std::string& line : output)
        joined += line + "\n";
    return joined;
}

bool ScriptFixture::outputContains(const std::string& text) const
{
    return outputCount(text) > 0;
}

int ScriptFixture::outputCount(const std::string& text) const
{
    return int(std::count_if(output.begin(), output.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

std::vector<std::string> ScriptFixture::printed(const std::string& source)
{
    output.clear();
    run("Test", source);
    std::vector<std::string> lines;
    for (const std::string& line : output)
        lines.push_back(line.rfind("[Test] ", 0) == 0 ? line.substr(7) : "ERROR " + line);
    return lines;
}

std::string ScriptFixture::errorOf(const std::string& statement)
{
    // select(2, ...) keeps only the error message. If the statement succeeds, it returns nothing,
    // and print emits an empty line.
    std::vector<std::string> lines = printed("print(select(2, pcall(function() " + statement + " end)))");
    const std::string position = "Test:1: ";
    if (lines.empty())
        return "";
    return lines[0].rfind(position, 0) == 0 ? lines[0].substr(position.size()) : lines[0];
}

void ScriptFixture::installGlobal(const char* name, int (*function)(lua_State*))
{
    lua_State* L = runtime->core().luaState;
    // The globals table is read-only, so it is unlocked only for this one assignment and locked
    // again right after.
    lua_setreadonly(L, LUA_GLOBALSINDEX, false);
    lua_pushcfunction(L, function, name);
    lua_setglobal(L, name);
    lua_setreadonly(L, LUA_GLOBALSINDEX, true);
}


RacingClock::RacingClock(double increment)
{
    // Each reading adds the increment to the captured total and returns it: with 0.01 the readings
    // are 0.01, 0.02, 0.03 and so on.
    setGameClockForTesting([increment, now = 0.0]() mutable { return now += increment; });
}

RacingClock::~RacingClock()
{
    // Clears the override at scope end, so the racing clock is set only while its object lives.
    setGameClockForTesting(nullptr);
}
