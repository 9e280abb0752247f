#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace testserver {

struct ReceivedFrame {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};

// A game server on 127.0.0.1 serving one client at a time. Its own thread
// accepts the client and keeps reading its frames, so a client that sends
// every frame never stalls on a full socket; tests talk to it from outside.
class TestGameServer {
public:
    TestGameServer() = default;
    ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    // Port 0 picks a free one; port() tells which. Forgets earlier frames.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return port_; }

    bool waitForClient(std::chrono::milliseconds limit);
    bool hasClient() const;
    // Writes raw bytes to the client; false when there is none or it failed.
    bool send(const std::vector<uint8_t>& bytes);
    void closeClient();
    // Drops the client with a TCP reset instead of an orderly close.
    void resetClient();
    // While off, the server takes nothing from the socket (to fill the
    // client's send buffer).
    void setReading(bool reading);

    // Every frame received, except that only the newest PLAYER_STATE is
    // kept (a client sends one per frame).
    std::vector<ReceivedFrame> frames() const;
    size_t frameCount(uint8_t type) const;
    bool waitForFrame(uint8_t type, std::chrono::milliseconds limit, size_t atLeast = 1) const;
    // The client disconnected (or sent something unreadable).
    bool waitForClientGone(std::chrono::milliseconds limit) const;

    // Called on the server thread for each frame and each new client.
    std::function<void(const ReceivedFrame&)> onFrame;
    std::function<void()> onConnect;

private:
    void run();
    void acceptClient();
    void readClient();
    void dropClient();

    int listenSocket_ = -1;
    int clientSocket_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> running_ {false};
    std::atomic<bool> reading_ {true};
    std::thread thread_;
    std::vector<uint8_t> pending_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::mutex sendMutex_;
    std::vector<ReceivedFrame> frames_;
    std::map<uint8_t, size_t> counts_;
    bool clientConnected_ = false;
    size_t clientsSeen_ = 0;
};

}
