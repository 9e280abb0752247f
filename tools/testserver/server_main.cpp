// Runs the test game server on its own, for playing the client locally:
//   zorv-testserver [--port 7777]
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
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = static_cast<uint16_t>(std::atoi(argv[++i]));
    }
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);

    testserver::TestGameServer server;
    server.onConnect = [] { std::printf("client connected\n"); std::fflush(stdout); };
    if (!server.start(port)) {
        std::fprintf(stderr, "could not listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("test game server listening on 127.0.0.1:%u\n", server.port());
    std::fflush(stdout);
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.stop();
    return 0;
}
