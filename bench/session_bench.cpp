// One game frame's steps that don't draw (receive and dispatch, the state
// send, characters, physics) with the largest world and 20 other players.
#include "messages.h"
#include "session/game_frame_steps.h"
#include "session/message_dispatch.h"
#include "session/session_state.h"
#include "world/world_state.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ts = testserver;

namespace {

constexpr int kRemotePlayers = 20;

void deliver(const std::vector<uint8_t>& frame)
{
    // Straight to the handler, as the receive step would after cutting.
    dispatchMessage(frame[0], reinterpret_cast<const char*>(frame.data()) + 5,
                    static_cast<uint32_t>(frame.size() - 5));
}

std::vector<ts::TestPart> largestWorld()
{
    std::vector<ts::TestPart> world;
    ts::TestPart floor;
    floor.name = "Baseplate";
    floor.size = {512, 1, 512};
    floor.position = {0, -0.5f, 0};
    world.push_back(floor);
    for (int i = 1; i < 489; ++i) {
        ts::TestPart part;
        part.name = "Crate";
        part.position = {float(i % 22) * 4.0f - 44.0f, 1.0f + float(i / 22) * 2.5f, -30.0f};
        part.size = {2, 2, 2};
        part.shape = i % 3;
        part.anchored = i % 2 == 0;
        world.push_back(part);
    }
    return world;
}

void BM_GameFrameWithoutDrawing(benchmark::State& state)
{
    std::deque<Part>& parts = worldState.world.parts;
    PhysicsWorld& physics = worldState.world.physics;
    physics.init();

    int ends[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    sessionState.connection.gameSocket.reset(ends[0]);
    sessionState.connection.connected = true;
    sessionState.appState = AppState::InGame;

    deliver(ts::welcome(1));
    deliver(ts::worldState(largestWorld()));
    for (int id = 2; id < 2 + kRemotePlayers; ++id)
        deliver(ts::playerJoin(id, "P" + std::to_string(id)));

    std::vector<uint8_t> perFrame;
    float t = 0;
    char drain[65536];
    for (auto _ : state) {
        state.PauseTiming();
        t += 1.0f / 60.0f;
        perFrame.clear();
        for (int id = 2; id < 2 + kRemotePlayers; ++id) {
            auto frame = ts::playerState(id, {float(id), 3, t}, t * 10, true, false, 100);
            perFrame.insert(perFrame.end(), frame.begin(), frame.end());
        }
        auto moves = ts::worldUpdate({{1, {{-44, 1, -30}, {0, t, 0}}}, {3, {{-36, 1, -30}, {0, t, 0}}}});
        perFrame.insert(perFrame.end(), moves.begin(), moves.end());
        (void)!write(ends[1], perFrame.data(), perFrame.size());
        while (recv(ends[1], drain, sizeof(drain), MSG_DONTWAIT) > 0) {
        }
        state.ResumeTiming();

        runGameFrameSteps(1.0f / 60.0f, CharacterInput {});
    }
    state.counters["parts"] = double(parts.size());

    sessionState.connection.connected = false;
    sessionState.connection.gameSocket.reset();
    close(ends[1]);
    resetSessionState();
    physics.clear();
    parts.clear();
}
BENCHMARK(BM_GameFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);

}
