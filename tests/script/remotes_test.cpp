// Remote events and remote functions inside one runtime: what the host slots
// receive, incoming events and replies.
#include "script_fixture.h"

#include "script/runtime_core.h"

#include "script/script_state.h"
#include "script/value_codec.h"

#include <lua.h>
#include <luacode.h>
#include <lualib.h>

#include <cstdlib>

namespace {

// One record per call of the runtime's fireRemote slot, kept in the order the calls came; target
// is the integer the runtime passed, which is -1 for every FireServer in these tests.
struct SentEvent {
    std::string name;
    std::string payload;
    int target = 0;
};

// One record per call of the invokeServer slot; requestId is the number a test hands back to
// invokeReplyReceived to resume the thread waiting on that call.
struct SentInvoke {
    std::string name;
    unsigned requestId = 0;
    std::string payload;
};

// Swaps the two remote slots for recorders so tests can check what left the runtime, then feeds
// replies and incoming events back through the runtime's own entry points.
class Remotes : public ScriptFixture {
protected:
    Remotes()
    {
        // Tests send workspace.Brick as a remote argument and compare a received part against it,
        // so the fixture's world has this part.
        addPart("Brick");
        // Starting from recordingCallbacks keeps the other slots recording (output, chat); only
        // the two remote slots are replaced.
        ScriptCallbacks callbacks = recordingCallbacks();
        // Only sends the runtime accepts arrive here, so a refused FireServer leaves events
        // unchanged, which several tests check with events.empty().
        callbacks.fireRemote = [this](const std::string& name, const std::string& payload, int target) {
            events.push_back({name, payload, target});
        };
        callbacks.invokeServer = [this](const std::string& name, unsigned requestId, const std::string& payload) {
            invokes.push_back({name, requestId, payload});
        };
        // Tests that need a runtime without the remote slots call rebuild again with plain
        // recordingCallbacks.
        rebuild(callbacks);
    }

    // Encodes values the way a server would send them.
    std::string payloadOf(const std::string& values)
    {
        std::string payload;
        hostWrite(values, payload);
        return payload;
    }

    // Evaluates a Luau expression list inside the runtime and encodes all its results with the
    // same writeValues the runtime uses, so replies and incoming events are built like real ones.
    void hostWrite(const std::string& values, std::string& payload)
    {
        // The main state owns the stack that the new thread is pushed on.
        lua_State* L = runtime->core().luaState;
        // Runs inside the runtime's hostCall, like other host calls into Luau.
        runtime->core().hostCall("test", [&](lua_State*) {
            // lua_newthread pushes the thread on L's stack, and that slot keeps it referenced
            // until the lua_pop below.
            lua_State* thread = lua_newthread(L);
            // The sandboxed thread gets its own global table over the shared globals, so the
            // expression can read workspace and similar names without writing to the shared table.
            luaL_sandboxthread(thread);
            // The "return " prefix makes a comma list into several results: "2, {x = 'y'}" gives
            // two values.
            std::string source = "return " + values;
            size_t size = 0;
            // luau_compile returns a malloc'd buffer; luau_load does not keep it, so it is
            // released with std::free right after loading.
            char* bytecode = luau_compile(source.data(), source.size(), nullptr, &size);
            luau_load(thread, "=values", bytecode, size, 0);
            std::free(bytecode);
            // LUA_MULTRET keeps every result, so lua_gettop(thread) is the result count and slots
            // 1..top are exactly the values; with no results the range is empty.
            lua_call(thread, 0, LUA_MULTRET);
            writeValues(thread, 1, lua_gettop(thread), &runtime->core(), payload, true);
            // Balances lua_newthread by popping the thread from the main state's stack.
            lua_pop(L, 1);
        });
    }

    std::vector<SentEvent> events;
    std::vector<SentInvoke> invokes;
};

TEST_F(Remotes, FireServerSendsTheEncodedArgumentsUnderTheRemotesName)
{
    run("Sender", R"(
        local storage = game:GetService("ReplicatedStorage")
        local remote = storage.Score
        remote:FireServer()
        remote:FireServer(nil)
        remote.Name = "Renamed"
        remote:FireServer(true, workspace.Brick)
        Instance.new("RemoteFunction").FireServer(Instance.new("RemoteEvent"), 1)
    )");
    // There are four sends: FireServer read off a RemoteFunction still accepts a RemoteEvent as
    // self and sends under that object's name, here its default name.
    ASSERT_EQ(events.size(), 4u) << allOutput();
    EXPECT_EQ(events[0].name, "Score");
    // No arguments and one nil argument give different payloads, so the encoding keeps the
    // argument count.
    EXPECT_EQ(events[0].payload, std::string(1, '\0'));
    EXPECT_EQ(events[0].target, -1);
    EXPECT_EQ(events[1].payload, std::string("\x01\x00", 2));
    // The name is read at send time, so a rename affects only later sends.
    EXPECT_EQ(events[2].name, "Renamed");
    EXPECT_EQ(events[2].payload, std::string("\x02\x02\x0a\x00\x00\x00\x00", 7));
    EXPECT_EQ(events[3].name, "RemoteEvent");
}

// Each refusal is a script error naming the method, and none of them reaches a slot.
TEST_F(Remotes, SendingErrorsNameTheMethod)
{
    EXPECT_EQ(errorOf("game.ReplicatedStorage.R:FireServer(print)"),
              "FireServer arguments are too large or contain functions");
    // A single 4097-character string is already refused as too large.
    EXPECT_EQ(errorOf("game.ReplicatedStorage.R:FireServer(string.rep('x', 4097))"),
              "FireServer arguments are too large or contain functions");
    EXPECT_EQ(errorOf("game.ReplicatedStorage.R:FireClient(game.Players, 1)"),
              "FireClient can only be called from a server Script");
    EXPECT_EQ(errorOf("game.ReplicatedStorage.R:FireAllClients(1)"),
              "FireAllClients can only be called from a server Script");
    EXPECT_EQ(errorOf("game.ReplicatedStorage.R:InvokeServer(print)"),
              "InvokeServer arguments are too large or contain functions");
    // Called with a dot, the number 5 becomes self and fails the type check on argument 1.
    EXPECT_EQ(errorOf("game.ReplicatedStorage.R.FireServer(5)"),
              "invalid argument #1 to 'FireServer' (RemoteEvent or RemoteFunction expected, got number)");
    EXPECT_EQ(errorOf("game.ReplicatedStorage.R.OnServerInvoke = print"),
              "OnServerInvoke can only be set by a server Script");
    // On the client, OnServerInvoke reads as nil, and FireServer on a Folder is not a member at
    // all.
    EXPECT_EQ(printed("print(game.ReplicatedStorage.R.OnServerInvoke, pcall(function() return Instance.new('Folder').FireServer end))"),
              (std::vector<std::string> {"nil\tfalse\tTest:1: FireServer is not a valid member of Folder"}));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(invokes.empty());

    output.clear();
    // A thread made by coroutine.wrap may not wait on InvokeServer, so the call fails before
    // anything is sent.
    run("Coroutine", "coroutine.wrap(function() game.ReplicatedStorage.R:InvokeServer() end)()");
    EXPECT_TRUE(outputContains("InvokeServer must run directly in a script or task thread")) << allOutput();
    EXPECT_TRUE(invokes.empty());
}

TEST_F(Remotes, ADestroyedRemoteSendsNothing)
{
    // The methods are read before the remote is destroyed, so each Heartbeat call reaches them
    // with a destroyed self.
    run("Keeper", R"(
        local remote = game.ReplicatedStorage.Gone
        local fire, invoke = remote.FireServer, remote.InvokeServer
        game:GetService("RunService").Heartbeat:Connect(function()
            print(pcall(fire, remote, 1))
            print(pcall(invoke, remote, 1))
        end)
    )");
    // Destroys the remote from the host side, between frames.
    runtime->core().destroyObject(runtime->core().findRemote("Gone", false));
    step(0.1f);
    // One step fires the handler once, giving exactly one line per pcall.
    ASSERT_EQ(output.size(), 2u) << allOutput();
    EXPECT_NE(output[0].find("false\tinstance has been destroyed"), std::string::npos) << output[0];
    EXPECT_NE(output[1].find("instance has been destroyed"), std::string::npos) << output[1];
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(invokes.empty());
}

TEST_F(Remotes, InvokeServerWaitsForItsOwnReply)
{
    run("Asker", R"(
        local ask = game.ReplicatedStorage.Ask
        task.spawn(function() print("first", ask:InvokeServer("one")) end)
        task.spawn(function() print("second", ask:InvokeServer("two")) end)
        task.spawn(function() print("third", pcall(ask.InvokeServer, ask)) end)
        task.spawn(function() print("fourth", select("#", ask:InvokeServer())) end)
    )");
    // All four calls go out before any reply, including the pcall'd one and the one without
    // arguments, and nothing prints because each thread is waiting.
    ASSERT_EQ(invokes.size(), 4u) << allOutput();
    EXPECT_EQ(invokes[0].name, "Ask");
    // Consecutive calls get consecutive request ids.
    EXPECT_EQ(invokes[1].requestId, invokes[0].requestId + 1);
    EXPECT_EQ(invokes[0].payload, std::string("\x01\x04\x03\x00one", 7));
    EXPECT_TRUE(output.empty());

    // Replies come in a different order from the calls; each one resumes only its own thread, so
    // "second" prints before "first".
    runtime->invokeReplyReceived(invokes[1].requestId, true, payloadOf("2, {x = 'y'}"));
    runtime->invokeReplyReceived(invokes[0].requestId, true, payloadOf("1, nil"));
    // The error text is cut: of a 500-character message, the script sees the first 300.
    runtime->invokeReplyReceived(invokes[2].requestId, false, std::string(299, 'a') + "b" + std::string(200, 'c'));
    // A success reply whose payload does not decode resumes the caller with zero values instead of
    // raising.
    runtime->invokeReplyReceived(invokes[3].requestId, true, "\x05 not a payload");
    // A second reply to the same request is ignored.
    runtime->invokeReplyReceived(invokes[0].requestId, true, payloadOf("'again'"));
    ASSERT_EQ(output.size(), 4u) << allOutput();
    EXPECT_NE(output[0].find("second\t2\ttable: "), std::string::npos) << output[0];
    EXPECT_EQ(output[1], "[Asker] first\t1\tnil");
    EXPECT_EQ(output[2], "[Asker] third\tfalse\t" + std::string(299, 'a') + "b");
    EXPECT_EQ(output[3], "[Asker] fourth\t0");
    // Once every call is answered, no pending call or thread wait remains.
    EXPECT_TRUE(runtime->core().pendingInvokes.empty());
    EXPECT_TRUE(runtime->core().threadWaits.empty());
}

// Ordinary games start many calls at once: every one waits and every one
// is answered, in any order, and what they held is given back.
TEST_F(Remotes, BurstsOfInvokesAllWaitAndAllAreAnswered)
{
    // The baseline is taken after a script has already run once.
    run("Warm", "local ask = game.ReplicatedStorage.Ask");
    uint64_t hostBefore = *runtime->core().hostBytes;
    for (int calls : {80, 500, 5000}) {
        SCOPED_TRACE(calls);
        output.clear();
        invokes.clear();
        // The script's record stays.
        hostBefore += kScriptRecordBytes;
        // A thread counts itself as answered only when its reply equals the number it sent.
        run("Burst", "local ask = game.ReplicatedStorage.Ask\n"
                     "answered = 0\n"
                     "for i = 1, " + std::to_string(calls) + " do\n"
                     "  task.spawn(function() if ask:InvokeServer(i) == i then answered += 1 end end)\n"
                     "end\n"
                     "task.spawn(function() while answered < " + std::to_string(calls) + " do wait() end\n"
                     "  print('all answered', answered) end)");
        EXPECT_TRUE(output.empty()) << allOutput();
        ASSERT_EQ(invokes.size(), size_t(calls));
        EXPECT_EQ(runtime->core().pendingInvokes.size(), size_t(calls));
        // Replies go in reverse order; invokes[i] came from loop iteration i + 1, so for example i
        // = 0 is answered with "1".
        for (size_t i = invokes.size(); i-- > 0;)
            runtime->invokeReplyReceived(invokes[i].requestId, true, payloadOf(std::to_string(i + 1)));
        stepUntilServerQueueEmpty();
        // The extra step lets the thread polling with wait() see the final count and print.
        step(0.1f);
        EXPECT_EQ(takeLines(), std::vector<std::string> {"all answered\t" + std::to_string(calls)});
        EXPECT_TRUE(runtime->core().pendingInvokes.empty());
        EXPECT_TRUE(runtime->core().threadWaits.empty());
        EXPECT_EQ(runtime->core().threadsInUse(), 0u);
        // Threads and waits are all given back, so host bytes return to the baseline plus the kept
        // records.
        EXPECT_EQ(*runtime->core().hostBytes, hostBefore);
    }
}

// A server that never answers can't make the client keep threads without
// end: each waiting call is charged to the script heap, and a flood of them
// meets its cap with the memory error. Replies give it all back, and so
// does the runtime's end.
TEST_F(Remotes, AFloodOfUnansweredInvokesMeetsTheHeapCapAndRepliesGiveItBack)
{
    // Makes threads that each wait on a call, in batches of 2000 per frame, until a spawn or a
    // call fails; refused holds the first error.
    const std::string flood = R"(
        local ask = game.ReplicatedStorage.Ask
        local refused
        local made = 0
        while not refused do
            for i = 1, 2000 do
                -- The thread's own charge may be what meets the cap first.
                local started, err = pcall(task.spawn, function()
                    local ok, err = pcall(ask.InvokeServer, ask, i)
                    if not ok then refused = err end
                end)
                if not started then refused = err end
                if refused then break end
                made += 1
            end
            task.wait()
        end
        print("refused after", made, refused)
    )";
    const uint64_t hostBefore = *runtime->core().hostBytes;
    uint64_t hostAfterReplies = 0;
    for (int round = 0; round < 2; ++round) {
        output.clear();
        invokes.clear();
        run("Flood", flood);
        // Allows at most 600 frames of 1/60 s, ten seconds of game time, for the flood to reach
        // its cap.
        for (int frame = 0; frame < 600 && output.empty(); ++frame)
            step(1.0f / 60.0f);
        ASSERT_EQ(output.size(), 1u) << allOutput().substr(0, 2000);
        EXPECT_EQ(output[0].rfind("[Flood] refused after\t", 0), 0u) << output[0];
        EXPECT_NE(output[0].find("not enough memory"), std::string::npos) << output[0];
        // Far more than any game keeps waiting.
        EXPECT_GT(runtime->core().pendingInvokes.size(), 10000u);
        EXPECT_EQ(runtime->core().pendingInvokes.size(), invokes.size());
        // Each waiting call adds more than kWaitingInvokeBytes of host bytes.
        EXPECT_GT(*runtime->core().hostBytes - hostBefore,
                  runtime->core().pendingInvokes.size() * kWaitingInvokeBytes);

        // Every call gets a reply, so all threads finish and give their charges back.
        for (const SentInvoke& invoke : invokes)
            runtime->invokeReplyReceived(invoke.requestId, true, payloadOf("1"));
        stepUntilServerQueueEmpty();
        EXPECT_TRUE(runtime->core().pendingInvokes.empty());
        EXPECT_TRUE(runtime->core().threadWaits.empty());
        EXPECT_EQ(runtime->core().threadsInUse(), 0u);
        // The second round ends where the first did: nothing stays behind
        // but the script's record. A spare thread kept for the next task
        // is not left behind, and which round keeps one depends on what
        // ran last.
        if (lua_State* spare = runtime->core().spareHandlerThread)
            runtime->core().closeThread(spare);
        // Round 0 records the level; round 1 must end at that level plus one more script record.
        if (round == 0)
            hostAfterReplies = *runtime->core().hostBytes;
        else
            EXPECT_EQ(*runtime->core().hostBytes, hostAfterReplies + kScriptRecordBytes);
    }

    // The runtime's end takes every waiting call with it.
    output.clear();
    // A third flood is left unanswered, and rebuilding the runtime must clear the charge of all
    // its waiting calls.
    run("Flood", flood);
    for (int frame = 0; frame < 600 && output.empty(); ++frame)
        step(1.0f / 60.0f);
    EXPECT_GT(runtime->core().pendingInvokes.size(), 10000u);
    rebuild(recordingCallbacks());
    EXPECT_EQ(scriptState.clientScriptHostBytes, 0u);
}

// A script may resume a thread in the middle of its call: the call is given
// up, and returns what the script passed. The first reply finds no call,
// and the second answers the second call, not the first.
TEST_F(Remotes, AThreadResumedInTheMiddleOfACallWaitsForItsNewCall)
{
    // The baseline is taken after a first script has run.
    run("Warm", "local ask = game.ReplicatedStorage.Ask");
    const uint64_t hostBefore = *runtime->core().hostBytes;
    // The script resumes its own waiting thread with "forced"; the first call then returns that
    // value, and the thread goes on to make a second call.
    run("Resumer", R"(
        local ask = game.ReplicatedStorage.Ask
        local waiter
        task.spawn(function()
            waiter = coroutine.running()
            print("first", ask:InvokeServer("one"))
            print("second", ask:InvokeServer("two"))
        end)
        coroutine.resume(waiter, "forced")
        waiter = nil
    )");
    ASSERT_EQ(invokes.size(), 2u);
    EXPECT_EQ(takeLines(), std::vector<std::string> {"first\tforced"});
    EXPECT_EQ(runtime->core().pendingInvokes.size(), 1u);
    // The reply to the abandoned call finds no call and prints nothing.
    runtime->invokeReplyReceived(invokes[0].requestId, true, payloadOf("'reply to one'"));
    EXPECT_TRUE(takeLines().empty());
    // A full collection runs after waiter = nil has dropped the script's reference; the second
    // reply must still reach the thread.
    lua_gc(runtime->core().luaState, LUA_GCCOLLECT, 0);
    runtime->invokeReplyReceived(invokes[1].requestId, true, payloadOf("'reply to two'"));
    EXPECT_EQ(takeLines(), std::vector<std::string> {"second\treply to two"});
    EXPECT_TRUE(runtime->core().pendingInvokes.empty());
    EXPECT_TRUE(runtime->core().threadWaits.empty());
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
    // All but the script's record, which stays.
    EXPECT_EQ(*runtime->core().hostBytes, hostBefore + kScriptRecordBytes);
}

// A script that gives up on a call by closing the thread that waits for it
// gets what the call held back as more calls are made, not only when a
// reply comes; a later reply to a call given up is dropped.
TEST_F(Remotes, ACallWhoseThreadWasClosedGivesItsSlotBack)
{
    // Two hundred calls are abandoned by closing their threads, and one more call is kept waiting.
    run("GivesUp", R"(
        local ask = game.ReplicatedStorage.Ask
        for i = 1, 200 do
            local waiter
            task.spawn(function() waiter = coroutine.running() ask:InvokeServer(i) end)
            coroutine.close(waiter)
        end
        local kept
        task.spawn(function() kept = coroutine.running() print("answered", ask:InvokeServer("kept")) end)
    )");
    EXPECT_FALSE(outputContains("Script error")) << allOutput();
    ASSERT_EQ(invokes.size(), 201u);
    // Abandoned calls free their entries as new calls are made, so far fewer than 201 stay pending
    // before any reply.
    EXPECT_LE(runtime->core().pendingInvokes.size(), 64u);
    // All 201 calls get replies, but only the kept call has a thread to resume, giving one printed
    // line.
    for (const SentInvoke& invoke : invokes)
        runtime->invokeReplyReceived(invoke.requestId, true, payloadOf("1"));
    EXPECT_EQ(takeLines(), std::vector<std::string> {"answered\t1"});
    EXPECT_TRUE(runtime->core().pendingInvokes.empty());
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
}

TEST_F(Remotes, AnErrorReplyRaisesAtTheCallersLine)
{
    // A failure reply raises an error at the line of the call, so the next line never runs.
    run("Caller", "game.ReplicatedStorage.Ask:InvokeServer()\nprint('unreached')");
    ASSERT_EQ(invokes.size(), 1u);
    runtime->invokeReplyReceived(invokes[0].requestId, false, "server says no");
    EXPECT_TRUE(outputContains("Caller:1: server says no")) << allOutput();
    EXPECT_FALSE(outputContains("unreached"));
}

TEST_F(Remotes, IncomingEventsFireOnClientEventWithFreshValues)
{
    run("Listener", R"(
        local remote = game.ReplicatedStorage.News
        remote.OnClientEvent:Connect(function(a, t, part)
            t.seen = true
            print("one", a, t.n, t.seen, part == workspace.Brick)
        end)
        remote.OnClientEvent:Connect(function(a, t)
            print("two", a, t.seen)
        end)
    )");
    std::string payload = payloadOf("'hello', {n = 3}, workspace.Brick");
    output.clear();
    // Each handler gets its own decoded copies: handler two sees t.seen as nil though handler one
    // set it, and the part arrives as workspace.Brick.
    runtime->remoteReceived("News", payload, -1);
    EXPECT_EQ(output, (std::vector<std::string> {"[Listener] one\thello\t3\ttrue\ttrue", "[Listener] two\thello\tnil"}));

    output.clear();
    // Cutting the last byte makes the payload malformed, so it is dropped with one line and no
    // handler runs.
    runtime->remoteReceived("News", payload.substr(0, payload.size() - 1), -1);
    EXPECT_EQ(output, (std::vector<std::string> {"Dropped malformed RemoteEvent 'News'"}));
}

TEST_F(Remotes, EventsGoToTheOldestRemoteOfTheirName)
{
    // Both remotes are named Twin; the RemoteFunction is made first and gets the event even though
    // it sits in workspace.
    run("Twins", R"(
        local a = Instance.new("RemoteFunction", workspace)
        a.Name = "Twin"
        local b = Instance.new("RemoteEvent", game.ReplicatedStorage)
        b.Name = "Twin"
        a.OnClientEvent:Connect(function(v) print("a", v) end)
        b.OnClientEvent:Connect(function(v) print("b", v) end)
        a:FireServer()
        b:FireServer()
    )");
    runtime->remoteReceived("Twin", payloadOf("1"), -1);
    EXPECT_TRUE(outputContains("[Twins] a\t1"));
    EXPECT_FALSE(outputContains("[Twins] b"));
    ASSERT_EQ(events.size(), 2u);
    // Both sends go out under the same name, Twin.
    EXPECT_EQ(events[0].name, events[1].name);
}

// The remote an event goes to follows renames, destruction and copies: the
// oldest alive remote that has the event's name now, whatever the objects
// were called or which were alive before. Objects of other classes never
// take an event.
TEST_F(Remotes, EventsFindTheOldestRemoteThatHasTheirNameNow)
{
    // Each case lists script lines run after a, b and c exist, and the label that the first
    // delivered event prints.
    struct Case {
        const char* name;
        const char* change; // a, b and c are remotes named "Twin", made in order
        const char* expected;
    };
    const Case cases[] = {
        {"as made", "", "a"},
        {"the oldest destroyed", "a:Destroy()", "b"},
        {"the oldest renamed away", "a.Name = 'Other'", "b"},
        {"renamed away and back", "a.Name = 'Other' a.Name = 'Twin'", "a"},
        {"the two oldest renamed away", "a.Name = 'Other' b.Name = 'Other'", "c"},
        {"a copy, younger than its source", "copy() a:Destroy() b:Destroy()", "c"},
        {"a copy, the others destroyed", "copy() a:Destroy() b:Destroy() c:Destroy()", "copy"},
        {"a folder of the name", "a:Destroy() b:Destroy() c:Destroy() Instance.new('Folder').Name = 'Twin'", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh runtime for each case, so objects from earlier cases are gone.
        rebuild(recordingCallbacks());
        run("Twins", std::string(R"(
            local function remote(label)
                local made = Instance.new("RemoteEvent", game.ReplicatedStorage)
                made.Name = "Twin"
                made.OnClientEvent:Connect(function() print(label) end)
                return made
            end
            local a, b, c = remote("a"), remote("b"), remote("c")
            local function copy() c:Clone().OnClientEvent:Connect(function() print("copy") end) end
        )") + "\n" + c.change);
        output.clear();
        // The first event goes to whichever remote qualifies after the change; Late then connects
        // to game.ReplicatedStorage.Twin, and a second event is sent.
        runtime->remoteReceived("Twin", payloadOf("1"), -1);
        run("Late", "local twin = game.ReplicatedStorage.Twin twin.OnClientEvent:Connect(function() print('new') end)");
        runtime->remoteReceived("Twin", payloadOf("1"), -1);
        std::vector<std::string> lines = takeLines();
        ASSERT_FALSE(lines.empty()) << allOutput();
        // When the first event prints nothing, the front line comes from the second event.
        EXPECT_EQ(lines.front(), c.expected);
    }
}

TEST_F(Remotes, WithoutTheSlotsNothingIsSentAndInvokesNeverReturn)
{
    // Plain recordingCallbacks have no remote slots.
    rebuild(recordingCallbacks());
    run("Offline", R"(
        game.ReplicatedStorage.R:FireServer(1)
        print("fired")
        game.ReplicatedStorage.R:InvokeServer()
        print("returned")
    )");
    // FireServer returns as usual; InvokeServer keeps waiting because no reply can come.
    EXPECT_TRUE(outputContains("fired"));
    EXPECT_FALSE(outputContains("returned"));
    EXPECT_EQ(runtime->core().pendingInvokes.size(), 1u);
    // The first request id in a fresh runtime is 1.
    EXPECT_EQ(runtime->core().pendingInvokes.begin()->first, 1u);
}

// Odd and hostile arguments end in script errors or harmless values, never
// in a crash; the runtime carries on afterwards.
TEST_F(Remotes, HostileArgumentsFailInsideTheScript)
{
    // Each call runs under pcall, and its status goes into one line in call order.
    run("Hostile", R"(
        local remote = game.ReplicatedStorage.R
        local loop = {} loop.self = loop
        local deep = {} local cursor = deep
        for i = 1, 200 do cursor.next = {} cursor = cursor.next end
        local tricky = setmetatable({}, {__index = function() error("no") end, __len = function() return 1e9 end})
        local calls = {
            function() remote:FireServer(loop) end,
            function() remote:FireServer(deep) end,
            function() remote:FireServer(tricky) end,
            function() remote:FireServer(table.unpack(table.create(200, "x"))) end,
            function() remote:FireServer(Vector3.new(1e300, -1e300, 0 / 0)) end,
            function() remote:FireServer(CFrame.new(0 / 0, 0, 0), coroutine.running()) end,
            function() return Vector3.new(1e308, "1e400") end,
            function() return CFrame.lookAt(Vector3.new(0 / 0), Vector3.zero) end,
            function() return CFrame.fromAxisAngle(Vector3.new(1e38, 1e38, 1e38), 1e300) end,
            function() return Color3.fromHSV(1e300, 0 / 0, -math.huge) end,
            function() return game:GetService("RunService").Heartbeat.Connect(Enum.KeyCode.A, print) end,
            function() return remote.OnClientEvent:Connect(remote.OnClientEvent) end,
        }
        local statuses = {}
        for i, call in calls do statuses[i] = tostring((pcall(call))) end
        print(table.concat(statuses, " "))
    )");
    // The loop and the deep chain are refused; the table with a tricky metatable and the vector
    // with odd floats are sent.
    EXPECT_TRUE(outputContains("[Hostile] false false true false true false true true true true false false"))
        << allOutput();
    // The metatable's tricks are not consulted; the vector keeps its odd
    // floats on the way out (the reader is the one that checks them).
    ASSERT_EQ(events.size(), 2u);
    // The tricky table is sent as a plain empty table.
    EXPECT_EQ(events[0].payload, std::string("\x01\x0c\x00\x00", 4));
    // The second event carries the vector.
    EXPECT_EQ(events[1].payload.size(), 14u);
    // The runtime keeps stepping after all of these calls.
    step(0.1f);
}

} // namespace
