// One game frame's steps that don't draw (receive and dispatch, the state
// send, characters, physics) with the largest world and 20 other players,
// and how many frames a backlog of messages takes to drain.
#include "messages.h"
#include "platform/tcp_socket.h"
#include "session/game_frame_steps.h"
#include "session/message_dispatch.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "world/world_state.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <benchmark/benchmark.h>
#include <sys/ioctl.h>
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

// The session joined to the largest world with 20 other players, its
// connection one end of a socket pair; the test holds the server's end.
struct JoinedSession {
    std::deque<Part>& parts = worldState.world.parts;
    PhysicsWorld& physics = worldState.world.physics;
    int ends[2] = {-1, -1};

    JoinedSession()
    {
        physics.init();
        socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        // As a connected game socket is: the receive step reads until a read
        // would block.
        setNonBlocking(ends[0]);
        sessionState.connection.gameSocket.reset(ends[0]);
        sessionState.connection.connected = true;
        sessionState.appState = AppState::InGame;

        deliver(ts::welcome(1));
        deliver(ts::worldState(largestWorld()));
        for (int id = 2; id < 2 + kRemotePlayers; ++id)
            deliver(ts::playerJoin(id, "P" + std::to_string(id)));
    }

    ~JoinedSession()
    {
        sessionState.connection.connected = false;
        sessionState.connection.gameSocket.reset();
        close(ends[1]);
        resetSessionState();
        physics.clear();
        parts.clear();
    }

    // Throws away the client's own state messages.
    void drainClientSends() const
    {
        char drain[65536];
        while (recv(ends[1], drain, sizeof(drain), MSG_DONTWAIT) > 0) {
        }
    }
};

void BM_GameFrameWithoutDrawing(benchmark::State& state)
{
    JoinedSession session;
    std::vector<uint8_t> perFrame;
    float t = 0;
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
        (void)!write(session.ends[1], perFrame.data(), perFrame.size());
        session.drainClientSends();
        state.ResumeTiming();

        runGameFrameSteps(1.0f / 60.0f, CharacterInput {});
    }
    state.counters["parts"] = double(session.parts.size());
}
BENCHMARK(BM_GameFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);


// A busy server's backlog: 256 KB of world updates moving 485 parts and
// player states, all waiting at once. framesToDrain is how many frames the
// receive step needs to hand all of it on; the time is those frames' steps.
void BM_ReceiveBurst(benchmark::State& state)
{
    JoinedSession session;
    constexpr size_t kBurstBytes = 256 * 1024;
    std::vector<uint8_t> burst;
    for (int round = 0;; ++round) {
        float t = float(round) / 20.0f;
        std::vector<std::pair<int32_t, std::pair<ts::Vec3, ts::Vec3>>> moves;
        for (int32_t id = 1; id <= 485; ++id)
            moves.push_back({id, {{float(id % 22) * 4.0f - 44.0f, 1.0f + t, -30.0f}, {0, t, 0}}});
        std::vector<ts::Bytes> frames = {ts::worldUpdate(moves)};
        for (int id = 2; id < 2 + kRemotePlayers; ++id)
            frames.push_back(ts::playerState(id, {float(id), 3, t}, t * 10, true, false, 100));
        bool full = false;
        for (const ts::Bytes& frame : frames) {
            full = burst.size() + frame.size() > kBurstBytes;
            if (full)
                break;
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
        if (full)
            break;
    }
    // Room for the whole burst in the socket pair, so that it all waits at once.
    int room = 4 * int(kBurstBytes);
    setsockopt(session.ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));

    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.drainClientSends();
        ssize_t written = send(session.ends[1], burst.data(), burst.size(), MSG_DONTWAIT);
        if (written != ssize_t(burst.size())) {
            state.SkipWithError("the socket pair could not hold the whole burst");
            break;
        }
        state.ResumeTiming();

        int waiting = 0;
        do {
            runGameFrameSteps(1.0f / 60.0f, CharacterInput {});
            ++frames;
            ioctl(session.ends[0], FIONREAD, &waiting);
        } while (waiting > 0 || !sessionState.connection.receiveBuffer.empty());
    }
    state.counters["framesToDrain"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["burstBytes"] = double(burst.size());
}
BENCHMARK(BM_ReceiveBurst)->Unit(benchmark::kMillisecond);

}
