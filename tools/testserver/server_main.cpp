// Runs the test game server with its small demo game, for playing the client
// locally and for black-box tests:
//   zorv-testserver [--port 7777] [--kick-after SECONDS] [--kick-reason TEXT] [--bad-frame]
//                   [--every-message]
#include "demo_game.h"
#include "test_game_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void onStop(int) { stopRequested = 1; }
}

int main(int argc, char** argv)
{
    uint16_t port = 7777;
    testserver::DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue)
            port = static_cast<uint16_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--kick-after") == 0 && hasValue)
            options.kickAfterSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--kick-reason") == 0 && hasValue)
            options.kickReason = argv[++i];
        else if (std::strcmp(argv[i], "--bad-frame") == 0)
            options.sendBadFrameAfterJoin = true;
        else if (std::strcmp(argv[i], "--every-message") == 0)
            options.sendEveryMessage = true;
    }
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);

    testserver::TestGameServer server;
    if (!server.start(port)) {
        std::fprintf(stderr, "could not listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("test game server listening on 127.0.0.1:%u\n", server.port());
    std::fflush(stdout);
    {
        testserver::DemoGame game(server, options);
        while (!stopRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.stop();
    return 0;
}
