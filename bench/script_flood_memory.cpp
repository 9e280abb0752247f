// Peak resident memory of the client's script runtime while one script floods
// it with one kind of record, or the server with its messages, and a quiet
// script runs next to it in the same world. Usage: zorv-script-flood-memory
// <kind>; prints the kind, the peak resident set in KiB, how many records
// the flood made, how it ended and how many frames the quiet script saw.
#include "script/script_runtime.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace {

struct Flood {
    const char* kind;
    const char* makes; // the body of make(i), which makes one record
    bool keep;
    int records; // 0: until the heap refuses
    // Events with no values the server sends to one handler of 0.1 s: each
    // frame as many as one frame's reads bring, while the client lets them
    // in, for kServerFloodFrames frames (about a minute).
    int serverEvents = 0;
};

// What the client reads in a frame (256 KB) holds this many such events.
constexpr int kServerEventsPerFrame = 256 * 1024 / 74;
constexpr int kServerFloodFrames = 60;
constexpr const char* kServerEventHandler = R"(
    local ev = Instance.new('RemoteEvent') ev.Name = 'Flood'
    ev.Parent = game:GetService('ReplicatedStorage')
    ev.OnClientEvent:Connect(function() local start = os.clock() while os.clock() - start < 0.1 do end end)
)";

const Flood kFloods[] = {
    {"quiet-only", "", false, -1},
    {"tweens-kept", "return TS:Create(target, TweenInfo.new(), {Value = 1})", true, 0},
    {"tweens-dropped", "TS:Create(target, TweenInfo.new(), {Value = 1})", false, 2000000},
    {"tweens-played", "TS:Create(target, TweenInfo.new(0), {Value = i}):Play()", false, 500000},
    {"connections-kept", "return signal:Connect(f)", true, 0},
    {"connections-disconnected", "signal:Connect(f):Disconnect()", false, 2000000},
    {"store-names", "return DSS:GetDataStore(string.format('store number %030d', i))", true, 0},
    {"objects", "return Instance.new('TextLabel')", true, 0},
    {"delayed-tasks", "task.delay(1e9, f)", false, 0},
    {"finished-tasks", "task.spawn(f)", false, 2000000},
    {"unanswered-invokes", "task.spawn(function() remote:InvokeServer(i) end)", false, 0},
    // A hundred prints, each of a hundred copies of a 4 MB string: a 400 MB
    // line each time, of which the log could take none.
    {"print-copies", "copies = copies or table.create(100, string.rep('x', 4e6)) print(table.unpack(copies))",
     false, 100},
    {"server-events", "", false, -1, 400000},
};

std::string floodSource(const Flood& flood)
{
    return std::string("local TS = game:GetService('TweenService')\n"
                       "local DSS = game:GetService('DataStoreService')\n"
                       "local target = Instance.new('NumberValue')\n"
                       "local remote = Instance.new('RemoteFunction')\n"
                       "local signal = target.Changed\n"
                       "local f = function() end\n"
                       "local function make(i)\n") +
           flood.makes +
           "\nend\n"
           "local kept, made, limit, keep = {}, 0, " +
           std::to_string(flood.records) + ", " + (flood.keep ? "true" : "false") +
           "\n"
           "while limit == 0 or made < limit do\n"
           "  for b = 1, 5000 do\n"
           "    if limit > 0 and made >= limit then break end\n"
           "    local ok, record = pcall(make, made)\n"
           "    if not ok then kept = nil print('ended', made, record) return end\n"
           "    made += 1\n"
           "    if keep then kept[made] = record end\n"
           "  end\n"
           "  task.wait()\n"
           "end\n"
           "kept = nil\n"
           "print('ended', made, 'all made')\n";
}

} // namespace

int main(int argc, char** argv)
{
    const Flood* flood = nullptr;
    for (const Flood& candidate : kFloods)
        if (argc > 1 && std::strcmp(argv[1], candidate.kind) == 0)
            flood = &candidate;
    if (!flood) {
        std::fprintf(stderr, "usage: %s <kind>; kinds:", argv[0]);
        for (const Flood& candidate : kFloods)
            std::fprintf(stderr, " %s", candidate.kind);
        std::fprintf(stderr, "\n");
        return 2;
    }

    std::deque<Part> parts;
    PhysicsWorld physics;
    physics.init();
    std::string ended;
    int quietFrames = 0;
    ScriptCallbacks callbacks;
    callbacks.output = [&](const std::string& line, uint64_t) {
        if (line.rfind("[Quiet] frame", 0) == 0)
            ++quietFrames;
        else if (line.rfind("[Flood] ended", 0) == 0 || line.rfind("Script error in Flood", 0) == 0)
            ended = line.substr(0, line.find('\n'));
    };
    {
        ScriptRuntime runtime(parts, physics, callbacks, ScriptSide::Client, 1);
        runtime.addScript({"Quiet",
                           -1,
                           "game:GetService('RunService').Heartbeat:Connect(function()\n"
                           "  local t = {} for i = 1, 100 do t[i] = i end print('frame', #t)\n"
                           "end)",
                           true});
        if (flood->records >= 0)
            runtime.addScript({"Flood", -1, floodSource(*flood), true});
        if (flood->serverEvents > 0)
            runtime.addScript({"Flood", -1, kServerEventHandler, true});
        // Frames until the flood has ended and a few more, or at most a
        // minute and a half of game time.
        int framesAfterEnd = 0;
        int eventsSent = 0;
        const std::string noValues(1, '\0');
        for (int frame = 0; frame < 5400 && framesAfterEnd < 60; ++frame) {
            if (flood->serverEvents > 0) {
                for (int i = 0; i < kServerEventsPerFrame && eventsSent < flood->serverEvents &&
                                !runtime.serverQueueFull();
                     ++i, ++eventsSent)
                    runtime.remoteReceived("Flood", noValues, -1);
                if (frame + 1 == kServerFloodFrames)
                    ended = "the server sent " + std::to_string(eventsSent) + " of " +
                            std::to_string(flood->serverEvents) + " events in " +
                            std::to_string(kServerFloodFrames) + " frames";
            }
            runtime.step(1.0f / 60.0f);
            if (flood->serverEvents > 0 && !ended.empty())
                break;
            if (!ended.empty() || (flood->records < 0 && flood->serverEvents == 0))
                ++framesAfterEnd;
        }
        quietFrames = 0;
        runtime.step(1.0f / 60.0f);
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s\t%ld KiB\tquiet ran after: %s\t%s\n", flood->kind, usage.ru_maxrss,
                quietFrames > 0 ? "yes" : "no", ended.c_str());
    physics.clear();
    return 0;
}
