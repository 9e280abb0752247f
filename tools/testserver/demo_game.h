#pragma once

#include "messages.h"
#include "test_game_server.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace testserver {

struct DemoOptions {
    double kickAfterSeconds = -1; // < 0: never
    std::string kickReason = "Test over.";
    bool sendBadFrameAfterJoin = false;
    // One of every server message after the join, for trying the client.
    bool sendEveryMessage = false;
};

// A small game for running the client by hand and for black-box tests: a
// baseplate with a spawn and some loose parts, a bot that walks in a circle
// and chats, a client script, a few sounds, and a relay for the player's
// chat. All sends
// happen on its own thread, so the server thread never stops reading.
class DemoGame {
public:
    DemoGame(TestGameServer& server, DemoOptions options);
    ~DemoGame();

    static std::vector<TestPart> world();
    // The sound files the game plays (the client's assets/sounds/NAME.wav).
    static std::vector<std::string> sounds();

private:
    void run();
    void greet(const std::string& name);
    void sendEveryMessage();
    void tick(double seconds);

    TestGameServer& server_;
    DemoOptions options_;
    std::thread thread_;
    std::atomic<bool> running_ {true};

    std::mutex mutex_;
    bool joinPending_ = false;
    std::string joinName_;
    std::vector<std::string> chatsToRelay_;

    bool inGame_ = false;
    double joinedAt_ = 0;
    bool kicked_ = false;
};

}
