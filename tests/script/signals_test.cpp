// Connecting to events, disconnecting, and the order handlers run in.
#include "script_fixture.h"

#include "script/runtime_core.h"

#include "script/enums.h"
#include "script/script_state.h"
#include "script/signal_ids.h"

namespace {

// Each test starts from a runtime rebuilt with recordingCallbacks() over a scene holding one part
// named Brick, so workspace.Brick is there for the tests that reach its Touched and TouchEnded
// events.
class Signals : public ScriptFixture {
protected:
    // addPart runs before rebuild, so the part is already in place when the runtime is built.
    Signals()
    {
        addPart("Brick");
        rebuild(recordingCallbacks());
    }


    using Lines = std::vector<std::string>;

    // Another script's handler that, the first time it runs, waits on the
    // thread it was given and then says what woke it. Its globals hold a
    // secret.
    static constexpr const char* kVictim = R"(
        secret = "the victim's"
        local started
        game:GetService("RunService").Heartbeat:Connect(function()
            if started then return end
            started = true
            local waited = wait(0.5)
            print("victim woke", type(waited))
        end)
    )";
};

// The first handler yields inside wait(1), yet the later handlers still run in the same fire, each
// on its own thread. The same function connected twice, once through Connect and once through
// lowercase connect, runs twice. The dt a handler gets is the step's argument, so 0.25 prints as
// "0.25".
TEST_F(Signals, HandlersRunInConnectionOrderEachOnItsOwnThread)
{
    run("Order", R"(
        local beat = game:GetService("RunService").Heartbeat
        beat:Connect(function() print("first") wait(1) print("first again") end)
        beat:Connect(function(dt) print("second", dt) end)
        local f = function() print("twice") end
        beat:Connect(f)
        beat:connect(f)
    )");
    step(0.25f);
    EXPECT_EQ(takeLines(), (Lines {"first", "second\t0.25", "twice", "twice"}));
    // Waits wake before the step's Heartbeat.
    step(1.0f);
    // The wait(1) begun in the first step is due once this 1 s step runs, so "first again" prints
    // before the step's Heartbeat, and then "first" starts a new wait.
    EXPECT_EQ(takeLines(), (Lines {"first again", "first", "second\t1", "twice", "twice"}));
}

// A handler disconnected during a fire does not run later in that same fire: "b" never prints. A
// handler connected during a fire first runs in the next one: "new" appears only after the second
// step.
TEST_F(Signals, ChangesMadeDuringAFireCountFromTheNextFire)
{
    run("Changes", R"(
        local beat = game:GetService("RunService").Heartbeat
        local later
        local first = true
        beat:Connect(function()
            print("a")
            if first then
                first = false
                later:Disconnect()
                beat:Connect(function() print("new") end)
            end
        end)
        later = beat:Connect(function() print("b") end)
    )");
    step(0.1f);
    EXPECT_EQ(takeLines(), (Lines {"a"}));
    step(0.1f);
    EXPECT_EQ(takeLines(), (Lines {"a", "new"}));
}

// A fire walks its list in place and hands a finished handler's thread to
// the next: changes to any list during the fire, nested fires and handlers
// that yield must still see the order and threads of their own.
TEST_F(Signals, HandlersKeepOrderAndThreadsWhenListsChangeMidFire)
{
    // first disconnects itself and the Stepped connection. second bumps an IntValue, whose Changed
    // handler runs on a thread other than second's, then yields. third sees second's thread
    // suspended, connects "late" and disconnects second. None of these changes alters who runs in
    // this fire.
    run("Mixed", R"(
        local beat = game:GetService("RunService").Heartbeat
        local value = Instance.new("IntValue")
        local other = game:GetService("RunService").Stepped:Connect(function() end)
        local threads = {}
        value.Changed:Connect(function(v) print("changed", v, coroutine.running() ~= threads.outer) end)
        local first, second, third
        first = beat:Connect(function()
            print("first")
            first:Disconnect()
            other:Disconnect()
        end)
        second = beat:Connect(function()
            threads.outer = coroutine.running()
            value.Value = value.Value + 1
            print("second waits")
            wait(1)
            print("second wakes", coroutine.running() == threads.outer)
        end)
        third = beat:Connect(function()
            print("third", coroutine.running() ~= threads.outer, coroutine.status(threads.outer))
            beat:Connect(function() print("late") end)
            second:Disconnect()
        end)
        beat:Connect(function() print("fourth") end)
    )");
    // "late" is missing from the first fire because it was connected mid-fire, and "first" already
    // ran before it disconnected itself.
    step(0.25f);
    EXPECT_EQ(takeLines(), (Lines {"first", "changed\t1\ttrue", "second waits", "third\ttrue\tsuspended",
                                   "fourth"}));
    // In the second step second's wait wakes on the thread it began on, before Heartbeat. second
    // is not fired again because it was disconnected. third now sees that thread dead, and "late"
    // runs last.
    step(1.0f);
    EXPECT_EQ(takeLines(), (Lines {"second wakes\ttrue", "third\ttrue\tdead", "fourth", "late"}));
}

TEST_F(Signals, ConnectionsReportWhetherTheyAreStillConnected)
{
    EXPECT_EQ(printed(R"(
        local players = game:GetService("Players")
        local connection = players.PlayerAdded:Connect(function() end)
        print(connection.Connected, connection.ClassName, players.PlayerAdded.ClassName)
        connection:Disconnect()
        print(connection.Connected, pcall(connection.Disconnect, connection))
        connection:disconnect()
        local other = players.PlayerRemoving:Connect(print)
        print(other.Connected, other == connection, players.PlayerAdded == players.PlayerAdded)
        local run = game:GetService("RunService")
        print(run.Heartbeat == run.Stepped, run.Heartbeat == run.RenderStepped)
        print(pcall(function() return connection.Foo end))
    )"),
              (Lines {"true\tZORVScriptConnection\tZORVScriptSignal", "false\ttrue", "true\tfalse\ttrue",
                      "true\tfalse", "false\tTest:12: Foo is not a valid member of ZORVScriptConnection"}));
}

// With only Stepped connected, a 0.5 s step still prints "stepped 0.5". This follows from Stepped
// being the same signal as Heartbeat.
TEST_F(Signals, StepsFireHeartbeatThroughStepped)
{
    run("Stepper", R"(
        game:GetService("RunService").Stepped:Connect(function(dt) print("stepped", dt) end)
    )");
    step(0.5f);
    EXPECT_EQ(takeLines(), (Lines {"stepped\t0.5"}));
}

// The first handler's error goes to output, and the second handler still runs, with its print
// tagged by its script's name [Faulty].
TEST_F(Signals, AFailingHandlerDoesNotStopTheOthers)
{
    run("Faulty", R"(
        local beat = game:GetService("RunService").Heartbeat
        beat:Connect(function() error("broken") end)
        beat:Connect(function() print("still runs") end)
    )");
    step(0.1f);
    EXPECT_TRUE(outputContains("broken"));
    EXPECT_TRUE(outputContains("[Faulty] still runs"));
}

// A handler that runs on the thread another script's handler left still
// reports its errors under its own script's name.
TEST_F(Signals, AHandlerOnAKeptThreadFailsUnderItsOwnScript)
{
    run("Calm", R"(game:GetService("RunService").Heartbeat:Connect(function() print("calm") end))");
    run("Broken", R"(game:GetService("RunService").Heartbeat:Connect(function() error("cracked") end))");
    run("Calm2", R"(game:GetService("RunService").Heartbeat:Connect(function() print("calm again") end))");
    step(0.1f);
    step(0.1f);
    // Over two steps Broken's error is reported exactly twice under its own name, and Calm and
    // Calm2 each print twice. A handler that fails between two others neither stops the one after
    // it nor takes its name.
    EXPECT_EQ(outputCount("Script error in Broken:"), 2) << allOutput();
    EXPECT_EQ(outputCount("cracked"), 2);
    EXPECT_EQ(outputCount("[Calm] calm"), 2);
    EXPECT_EQ(outputCount("[Calm2] calm again"), 2);
}

// The kept thread carries nothing from one script's handler to the next:
// a handler that swaps its thread's globals leaves the next one the
// shared ones.
TEST_F(Signals, AKeptThreadStartsEachHandlerWithTheSharedGlobals)
{
    // setfenv(0, ...) replaces the running thread's globals. Reader runs next, prints nil for
    // marker and finds the shared print.
    run("Swapper", R"(game:GetService("RunService").Heartbeat:Connect(function()
        setfenv(0, {marker = "swapped"})
    end))");
    run("Reader", R"(game:GetService("RunService").Heartbeat:Connect(function()
        print(getfenv(0).marker, getfenv(0).print == print)
    end))");
    step(0.1f);
    EXPECT_TRUE(outputContains("[Reader] nil\ttrue")) << allOutput();
}

// A thread a script named through coroutine.running is never run again for
// anyone else: holding it, the script can't reach another script's handler
// (resume it with its own values, close it, read its function and through
// that its globals), nor a later script's task.
TEST_F(Signals, ANamedThreadIsNeverRunAgainForAnotherHandlerOrTask)
{
    // On its first fire the handler only names its thread; kVictim's handler then starts its
    // wait(0.5). On the second fire the handler reads the function on the named thread, resumes it
    // and closes it. The expected lines show that thread ended with its own handler: nothing to
    // read, a dead coroutine, and close returning true.
    run("Attacker", R"(
        local beat = game:GetService("RunService").Heartbeat
        local stolen, attacked
        beat:Connect(function()
            if not stolen then stolen = coroutine.running() return end
            if attacked then return end
            attacked = true
            local f = debug.info(stolen, 1, "f")
            print("read", f, f and getfenv(f).secret)
            print("resume", coroutine.resume(stolen, "value from attacker"))
            print("close", coroutine.close(stolen), coroutine.status(stolen))
        end)
    )");
    run("Victim", kVictim);
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(takeLines(),
              (Lines {"read\tnil\tnil", "resume\tfalse\tcannot resume dead coroutine", "close\ttrue\tdead"}));
    // The wait(0.5) began in the first step, so 0.7 s has passed by the end of this step. It wakes
    // with a number, not with the string passed to resume.
    step(0.5f);
    EXPECT_EQ(takeLines(), (Lines {"victim woke\tnumber"}));

    // A finished task's thread, named, and a later script's task loop.
    run("Saver", R"(
        local saved
        game:GetService("RunService").Heartbeat:Connect(function()
            if saved then print("closed", coroutine.close(saved)) saved = nil end
        end)
        task.spawn(function() saved = coroutine.running() end)
    )");
    run("Later", R"(
        task.spawn(function()
            for i = 1, 3 do print("loop", i) task.wait(0.1) end
        end)
    )");
    // The loop prints 1 while run executes. In the first step its wait wakes before Heartbeat and
    // prints 2, then Heartbeat closes the saved finished thread. In the second step it prints 3.
    // Closing the saved thread cuts the loop short nowhere and raises no error.
    step(0.1f, 3);
    EXPECT_EQ(takeLines(), (Lines {"loop\t1", "loop\t2", "closed\ttrue", "loop\t3"}));
    EXPECT_FALSE(outputContains("Script error")) << allOutput();
}

// Every other way a handler might get hold of a thread: none hands out the
// one it runs on unnamed, so the next script's handler, which takes that
// thread over, can't be reached with any of them; a metamethod that names
// the thread (tostring's __tostring) marks it like any other call.
TEST_F(Signals, NoOtherWayReachesTheThreadTheNextHandlerRunsOn)
{
    // name labels the trace. grab is spliced in as the body of grab(...), and the threads it
    // returns are kept.
    struct Attack {
        const char* name;
        // A function body: the threads among its results, or in tables
        // among them, are kept.
        const char* grab;
    };
    const Attack attacks[] = {
        {"task.spawn's results", "return task.spawn(function() end)"},
        {"task.defer's results", "return task.defer(function() end)"},
        {"task.delay's results", "return task.delay(0, function() end)"},
        {"a coroutine's own view", "return coroutine.wrap(function() return coroutine.running() end)()"},
        {"a coroutine's view of its caller",
         "local co = coroutine.create(function() return debug.info(2, 'f'), getfenv(0), coroutine.isyieldable() end)"
         " return coroutine.resume(co)"},
        {"debug.info by level", "return debug.info(1, 'slnaf'), debug.info(2, 'f'), debug.info(3, 'f')"},
        {"debug.traceback", "return debug.traceback(), debug.traceback('x', 2)"},
        {"getfenv by level", "return getfenv(0), getfenv(1), getfenv(2)"},
        {"an error handler's arguments", "return xpcall(function() error({}) end, function(...) return ... end)"},
        {"an error value across a coroutine",
         "return pcall(coroutine.wrap(function() error(setmetatable({}, {__index = function() end})) end))"},
        {"a task's arguments", "local got task.spawn(function(...) got = {...} end) return got"},
        {"the handler's arguments", "return ..."},
        {"a metamethod tostring runs",
         "local t tostring(setmetatable({}, {__tostring = function() t = coroutine.running() return '' end})) return t"},
    };
    // Each route gets a freshly rebuilt runtime, so no thread or connection from an earlier route
    // carries over.
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        rebuild(recordingCallbacks());
        // On the first fire, keep collects every thread among grab's results and one level into
        // any tables among them. On the second fire, every collected thread still suspended is
        // resumed with a string and then closed.
        run("Attacker", std::string(R"(
            local beat = game:GetService("RunService").Heartbeat
            local stolen, fires = {}, 0
            local function keep(...)
                for i = 1, select("#", ...) do
                    local value = select(i, ...)
                    if type(value) == "thread" then table.insert(stolen, value) end
                    if type(value) == "table" then
                        for _, inner in value do if type(inner) == "thread" then table.insert(stolen, inner) end end
                    end
                end
            end
            local function grab(...) )") + attack.grab + R"( end
            beat:Connect(function(...)
                fires += 1
                if fires == 1 then
                    keep(grab(...))
                elseif fires == 2 then
                    for _, thread in stolen do
                        if coroutine.status(thread) == "suspended" then
                            coroutine.resume(thread, "value from attacker")
                            coroutine.close(thread)
                        end
                    end
                end
            end)
        )");
        run("Victim", kVictim);
        // The steps run in order 0.1 s to collect threads while kVictim's handler begins
        // wait(0.5), then 0.1 s for the resume and close, then 0.5 s, which brings the wait to 0.7
        // s so it wakes. The only line expected is "victim woke number". A resume that reached it
        // would give "string", and a close would stop it printing at all.
        step(0.1f);
        step(0.1f);
        step(0.5f);
        EXPECT_EQ(takeLines(), (Lines {"victim woke\tnumber"})) << allOutput();
    }
}

// Disconnect and Connected find a connection by its id among many on many
// signals; the rest keep their order, and a second Disconnect, one of a
// connection whose signal went, or of any id never used changes nothing.
TEST_F(Signals, DisconnectingFindsTheConnectionAndKeepsTheOrderOfTheRest)
{
    // Player 4 provides workspace.Dana.Humanoid, whose Died signal goes away when the player is
    // removed.
    runtime->playerAdded(4, "Dana", 40);
    // Worked counts: Heartbeat keeps the i with i%3==1, which is 1000 connections (1, 4, …, 2998),
    // and beats[1] is then dropped, twice, leaving 999. Changed keeps 1000, 2000 and 3000. So
    // connected is 1002, beats[4] is true, beats[5] is false and changes[2000] is true. Firing
    // Changed prints -1000 -2000 -3000, and Heartbeat runs 4, 7, …, 2998 in order, 999 entries.
    run("Many", R"(
        local beat = game:GetService("RunService").Heartbeat
        local value = Instance.new("IntValue")
        local ran = {}
        local beats, changes = {}, {}
        for i = 1, 3000 do
            beats[i] = beat:Connect(function() ran[#ran + 1] = i end)
            changes[i] = value.Changed:Connect(function() ran[#ran + 1] = -i end)
        end
        for i = 1, 3000 do
            if i % 3 ~= 1 then beats[i]:Disconnect() end
            if i % 1000 ~= 0 then changes[i]:Disconnect() end
        end
        beats[1]:Disconnect()
        beats[1]:Disconnect()
        local connected = 0
        for i = 1, 3000 do
            if beats[i].Connected then connected += 1 end
            if changes[i].Connected then connected += 1 end
        end
        print("connected", connected, beats[4].Connected, beats[5].Connected, changes[2000].Connected)
        value.Value = 1
        print("changed", table.concat(ran, " "))
        table.clear(ran)
        -- Woken before the first step's Heartbeat, then after it.
        task.wait()
        task.wait()
        local expected = {}
        for i = 4, 3000, 3 do expected[#expected + 1] = i end
        print("order kept", table.concat(ran, " ") == table.concat(expected, " "), #ran)

        local died = workspace.Dana.Humanoid.Died:Connect(print)
        task.wait(0.5)
        print("signal gone", died.Connected, pcall(died.Disconnect, died))
    )");
    // Two steps wake both task.wait() calls. Removing player 4 then takes the Humanoid away, and
    // the 0.5 s step wakes wait(0.5), which finds Died disconnected and a second Disconnect still
    // succeeding. The 1002 connections left are the 999 Heartbeat ones and the 3 Changed ones.
    step(1.0f / 60.0f, 2);
    runtime->playerRemoving(4);
    step(0.5f);
    EXPECT_EQ(takeLines(), (Lines {"connected\t1002\ttrue\tfalse\ttrue", "changed\t-1000 -2000 -3000",
                                   "order kept\ttrue\t999", "signal gone\tfalse\ttrue"}))
        << allOutput();
    EXPECT_EQ(runtime->core().connectionSignals.size(), 1002u);
}

// A signal whose last connection goes keeps no list and no charge for one:
// a script connecting to and disconnecting from many objects' events would
// otherwise hold the heap for lists no fire needs, and a step would walk
// every Touched list it left.
TEST_F(Signals, ASignalWithoutConnectionsKeepsNoList)
{
    // run only creates the 200 values and reaches task.wait(). All the connecting and
    // disconnecting happens inside the step measured below, including two connections per value
    // dropped in the reverse of their order, and the Brick's Touched and TouchEnded. The script
    // then parks in a long wait.
    run("Many", R"(
        local values = {}
        for i = 1, 200 do values[i] = Instance.new("IntValue") end
        task.wait()
        for _, value in values do
            value.Changed:Connect(print):Disconnect()
            local a, b = value.Changed:Connect(print), value.Changed:Connect(print)
            b:Disconnect()
            a:Disconnect()
        end
        workspace.Brick.Touched:Connect(print):Disconnect()
        workspace.Brick.TouchEnded:Connect(print):Disconnect()
        task.wait(1e9)
    )");
    // Equal host bytes before and after the step show that each list's charge was handed back once
    // its last connection went. Empty connection maps show that no list remains.
    const uint64_t before = scriptState.clientScriptHostBytes;
    step(1.0f / 60.0f);
    EXPECT_EQ(scriptState.clientScriptHostBytes, before);
    EXPECT_TRUE(runtime->core().connections.empty());
    EXPECT_TRUE(runtime->core().connectionSignals.empty());
    EXPECT_FALSE(outputContains("error")) << allOutput();
}

TEST_F(Signals, InputEventsCarryAnInputObjectAndTheProcessedFlag)
{
    run("Keys", R"(
        local input = game:GetService("UserInputService")
        input.InputBegan:Connect(function(object, processed)
            print("began", object.KeyCode.Name, object.UserInputType.Name, processed)
        end)
        input.InputEnded:Connect(function(object, processed)
            print("ended", object.KeyCode == Enum.KeyCode.Space, processed)
        end)
    )");
    // The arguments are began, key code, input type and processed. Handlers run inside inputEvent
    // itself with no step, and a mouse button sent with key code 0 prints KeyCode Unknown.
    runtime->inputEvent(true, keyCodeFromName("Space"), userInputTypeFromName("Keyboard"), false);
    runtime->inputEvent(true, 0, userInputTypeFromName("MouseButton1"), true);
    runtime->inputEvent(false, keyCodeFromName("Space"), userInputTypeFromName("Keyboard"), false);
    EXPECT_EQ(takeLines(), (Lines {"began\tSpace\tKeyboard\tfalse", "began\tUnknown\tMouseButton1\ttrue",
                                   "ended\ttrue\tfalse"}));
}

// Events exist only on classes that have them. Changed is on StringValue but not on Folder,
// MouseButton1Click is on ImageButton but not on TextLabel, and Heartbeat is not on Workspace.
// TouchEnded differs from Touched, and OnClientEvent differs from OnServerEvent.
TEST_F(Signals, EventMembersBelongToTheirKindsAndClasses)
{
    runtime->playerAdded(4, "Dana", 40);
    EXPECT_EQ(printed(R"(
        print(workspace.Brick.Touched.ClassName, workspace.Brick.TouchEnded == workspace.Brick.Touched)
        print(workspace.Dana.Humanoid.Died.ClassName)
        local value = Instance.new("StringValue")
        local remote = Instance.new("RemoteFunction")
        local button = Instance.new("ImageButton")
        print(value.Changed.ClassName, remote.OnClientEvent == remote.OnServerEvent, button.MouseButton1Click.ClassName)
        print(Instance.new("Tool").Equipped.ClassName, Instance.new("TextBox").FocusLost.ClassName)
        print(pcall(function() return Instance.new("Folder").Changed end))
        print(pcall(function() return Instance.new("TextLabel").MouseButton1Click end))
        print(pcall(function() return workspace.Heartbeat end))
    )"),
              (Lines {"ZORVScriptSignal\tfalse", "ZORVScriptSignal", "ZORVScriptSignal\tfalse\tZORVScriptSignal",
                      "ZORVScriptSignal\tZORVScriptSignal",
                      "false\tTest:9: Changed is not a valid member of Folder",
                      "false\tTest:10: MouseButton1Click is not a valid member of TextLabel",
                      "false\tTest:11: Heartbeat is not a valid member of Workspace"}));
}

TEST_F(Signals, ConnectChecksItsArgumentsAndGoneOwnersRaise)
{
    runtime->playerAdded(4, "Dana", 40);
    run("Keeper", R"(
        local humanoid = workspace.Dana.Humanoid
        humanoid.Died:Connect(function() end)
        game:GetService("RunService").Heartbeat:Connect(function()
            print(pcall(function() return humanoid.Died end))
        end)
    )");
    // A Died connection is keyed by signal and player id, here 4. playerRemoving drops it at once,
    // before any step.
    EXPECT_EQ(runtime->core().connections.count({SignalId::Died, 4}), 1u);
    runtime->playerRemoving(4);
    EXPECT_EQ(runtime->core().connections.count({SignalId::Died, 4}), 0u);
    step(0.1f);
    // The one line is the pcall print: reading Died from a Humanoid reference kept after its
    // player left raises "player has left the game".
    ASSERT_EQ(output.size(), 1u) << allOutput();
    EXPECT_NE(output[0].find("player has left the game"), std::string::npos) << output[0];

    // Called with a colon, the callback is argument #2. Called with a dot, the number lands in
    // argument #1, where a signal is expected. GetService rejects unknown names and DataModel, and
    // its Workspace is the same as the workspace global.
    EXPECT_EQ(errorOf("game:GetService('RunService').Heartbeat:Connect(5)"),
              "invalid argument #2 to 'Connect' (function expected, got number)");
    EXPECT_EQ(errorOf("game:GetService('RunService').Heartbeat.Connect(5, print)"),
              "invalid argument #1 to 'Connect' (ZORVScriptSignal expected, got number)");
    EXPECT_EQ(errorOf("game:GetService('Nothing')"), "'Nothing' is not a supported service");
    EXPECT_EQ(errorOf("game:GetService('DataModel')"), "'DataModel' is not a supported service");
    EXPECT_EQ(printed("print(game:GetService('Workspace') == workspace, game:GetService('Chat').ClassName)"),
              (Lines {"true\tChat"}));
}

} // namespace
