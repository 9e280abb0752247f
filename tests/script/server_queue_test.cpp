// What the server sends that reaches scripts waits in one queue, in the
// order it came, counted at its size, and shares each step with the game's
// own work.
#include "load_fixture.h"

#include "payload_bytes.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class ServerQueueTest : public LoadFixture {
protected:
    // A fresh runtime whose host time since the last step is unused.
    void freshRuntime()
    {
        rebuildLoaded();
        step(1.0f / 60.0f);
        output.clear();
    }
};

// One string value, as the server encodes it.
std::string stringValue(const std::string& text)
{
    return bytes({1, 4, int(text.size()), 0}) + text;
}

// A burst the server sends while what came before it still waits: work
// that takes the frame's time (one script of 0.3 s, or ten of 30 ms), a
// script that makes what the next message needs, then that message. The
// message runs after the script, which finds what it looks for: the remote
// the event names (one, the script's), the handlers of a player joining or
// leaving, the flag the reply's thread reads.
TEST_F(ServerQueueTest, ABurstRunsInTheOrderSentOnceEarlierWorkHasRun)
{
    struct Message {
        const char* name;
        const char* before; // run before the burst
        const char* maker;
        std::function<void(ScriptRuntime&, const std::vector<unsigned>& waiting)> send;
        std::vector<std::string> expected;
        // Sent once the burst has run.
        std::function<void(ScriptRuntime&, const std::vector<unsigned>& waiting)> later = nullptr;
    };
    const Message messages[] = {
        {"a remote event", "",
         R"(local storage = game:GetService('ReplicatedStorage')
            local ev = Instance.new('RemoteEvent') ev.Name = 'Ev' ev.Parent = storage
            ev.OnClientEvent:Connect(function(v) print('event', v, #storage:GetChildren()) end))",
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.remoteReceived("Ev", stringValue("hello"), -1); },
         {"event\thello\t1", "event\tagain\t1"},
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.remoteReceived("Ev", stringValue("again"), -1); }},
        {"a player joining", "",
         "game:GetService('Players').PlayerAdded:Connect(function(p) print('joined', p.Name) end)",
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.playerAdded(7, "Newcomer", 70); }, {"joined\tNewcomer"}},
        {"a player leaving", "",
         "game:GetService('Players').PlayerRemoving:Connect(function(p) print('left', p.Name) end)",
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.playerRemoving(6); }, {"left\tLeaver"}},
        {"a reply",
         R"(local storage = game:GetService('ReplicatedStorage')
            local ask = Instance.new('RemoteFunction') ask.Name = 'Ask' ask.Parent = storage
            task.spawn(function() print('reply', ask:InvokeServer(), storage:FindFirstChild('Flag') ~= nil) end))",
         R"(local flag = Instance.new('BoolValue') flag.Name = 'Flag'
            flag.Parent = game:GetService('ReplicatedStorage'))",
         [](ScriptRuntime& runtime, const std::vector<unsigned>& waiting) {
             runtime.invokeReplyReceived(waiting.at(0), true, stringValue("hello"));
         },
         {"reply\thello\ttrue"}},
    };
    struct Busy {
        const char* name;
        int scripts;
        double seconds;
    };
    const Busy busyKinds[] = {{"one script of 0.3 s", 1, 0.3}, {"ten scripts of 30 ms", 10, 0.03}};
    for (const Busy& busy : busyKinds) {
        for (const Message& message : messages) {
            SCOPED_TRACE(std::string(message.name) + " after " + busy.name);
            freshRuntime();
            runtime->playerAdded(6, "Leaver", 60);
            run("Before", message.before);
            step(1.0f / 60.0f);
            output.clear();

            for (int i = 0; i < busy.scripts; ++i)
                run("Busy", "busy(" + std::to_string(busy.seconds) + ")");
            run("Maker", message.maker);
            message.send(*runtime, waitingInvokeIds());
            step(1.0f / 60.0f, 3);
            if (message.later)
                message.later(*runtime, waitingInvokeIds());
            step(1.0f / 60.0f);
            EXPECT_EQ(takeLines(), message.expected) << allOutput();
        }
    }
}

} // namespace
