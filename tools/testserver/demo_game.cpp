/*
 * Runs a scripted demo session for one connected client. The server's callbacks only record joins
 * and chat under mutex_. A worker thread polls every 10 ms, takes that state and does all the
 * sending. On a join it sends the greeting sequence; after that, every 50 ms it moves the bot and
 * the spinner and relays chat, and it has the bot speak every 15 s and kicks once if the options
 * ask. A new connection clears inGame_ and kicked_, so the next join starts over.
 */
#include "demo_game.h"

#include <chrono>
#include <cmath>

namespace testserver {

namespace {

constexpr uint32_t kPlayerId = 1;
constexpr uint32_t kBotId = 2;
constexpr const char* kBotName = "Bot";
// A website member, so the bot's player card loads a profile and takes
// friend requests and reports (the test website answers for any user).
constexpr int32_t kBotUserId = 2002;
// Full-state ids are part indices, and the spinner is the fourth record world() returns.
constexpr int32_t kSpinnerId = 3;
const Vec3 kSpinnerPosition {12, 4, -10};
// The client plays a sound of id -1 once and forgets it.
constexpr uint32_t kPlayOnce = 0xFFFFFFFFu;
// A fixed id for the looped hum, unlike the one-shot sounds sent with kPlayOnce.
constexpr uint32_t kHumId = 2;

// Circles at radius 15 and height 3 at 0.5 rad per second, so one lap takes about 12.6 s; at 0 s
// the bot stands at (15, 3, 0).
Vec3 botPosition(double seconds)
{
    float angle = static_cast<float>(seconds * 0.5);
    return {std::cos(angle) * 15.0f, 3.0f, std::sin(angle) * 15.0f};
}

double nowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char* kWelcomeScript = R"(print("Hello from the test server's client script"))";

}

DemoGame::DemoGame(TestGameServer& server, DemoOptions options) : server_(server), options_(options)
{
    // Runs on the server's thread, like onFrame, hence the lock; clearing the flags lets a
    // reconnecting client be greeted and kicked afresh.
    server_.onConnect = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        inGame_ = false;
        kicked_ = false;
    };
    server_.onFrame = [this](const ReceivedFrame& frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (frame.type == type::JOIN) {
            joinPending_ = true;
            // The join name is the payload's first 32 bytes; chat text starts at byte 36, after a
            // 4-byte id and a 32-byte name, the same layout chat() writes.
            joinName_ = textAt(frame.payload, 0, 32);
        } else if (frame.type == type::CHAT) {
            chatsToRelay_.push_back(textAt(frame.payload, 36, 256));
        }
    };
    // Started last, after the callbacks are set and every member is initialised.
    thread_ = std::thread([this] { run(); });
}

DemoGame::~DemoGame()
{
    // The loop notices running_ within about 10 ms; the thread is joined before the callbacks are
    // cleared.
    running_ = false;
    thread_.join();
    server_.onConnect = nullptr;
    server_.onFrame = nullptr;
}

std::vector<TestPart> DemoGame::world()
{
    std::vector<TestPart> parts;
    TestPart baseplate;
    baseplate.name = "Baseplate";
    baseplate.position = {0, -0.5f, 0};
    baseplate.size = {128, 1, 128};
    baseplate.color = {0.35f, 0.6f, 0.3f};
    parts.push_back(baseplate);

    TestPart spawn;
    spawn.name = "SpawnLocation";
    spawn.isSpawnLocation = true;
    spawn.position = {0, 0.5f, 0};
    spawn.size = {6, 1, 6};
    spawn.color = {0.9f, 0.9f, 0.9f};
    parts.push_back(spawn);

    // Index 2: the spinner, the crates and the ball name it through parentId 2.
    TestPart folder;
    folder.name = "Props";
    folder.isFolder = true;
    parts.push_back(folder);

    TestPart spinner;
    spinner.name = "Spinner";
    spinner.parentId = 2;
    spinner.position = kSpinnerPosition;
    spinner.size = {6, 1, 1};
    spinner.color = {0.9f, 0.2f, 0.2f};
    spinner.anchored = false;
    parts.push_back(spinner);

    const Vec3 colours[] = {{0.95f, 0.8f, 0.2f}, {0.2f, 0.5f, 0.95f}, {0.6f, 0.3f, 0.8f}};
    for (int i = 0; i < 3; ++i) {
        TestPart crate;
        crate.name = "Crate";
        crate.parentId = 2;
        crate.position = {-10.0f + 4.0f * i, 1, -12};
        crate.size = {2, 2, 2};
        crate.color = colours[i];
        crate.anchored = false;
        parts.push_back(crate);
    }

    TestPart ball;
    ball.name = "Ball";
    ball.shape = 1;
    ball.parentId = 2;
    ball.position = {8, 1.5f, 8};
    ball.size = {3, 3, 3};
    ball.color = {0.95f, 0.45f, 0.1f};
    parts.push_back(ball);

    TestPart ramp;
    ramp.name = "Ramp";
    ramp.shape = 2;
    ramp.position = {-12, 2, 10};
    ramp.size = {6, 4, 8};
    ramp.color = {0.5f, 0.5f, 0.55f};
    parts.push_back(ramp);
    return parts;
}

std::vector<std::string> DemoGame::sounds()
{
    return {"chime", "pop", "hum"};
}

void DemoGame::greet(const std::string& name)
{
    TestPlayer player;
    player.id = kPlayerId;
    // An empty join name falls back to Guest, the same fallback the chat relay uses.
    player.name = name.empty() ? "Guest" : name;
    TestPlayer bot;
    bot.id = kBotId;
    bot.name = kBotName;
    bot.userId = kBotUserId;
    bot.colors[1] = {0.8f, 0.2f, 0.2f};

    server_.send(welcome(kPlayerId));
    server_.send(playerList({player, bot}));
    server_.send(worldState(world()));
    server_.send(clientScript("Welcome", -1, kWelcomeScript));
    server_.send(playerJoin(kBotId, kBotName));
    server_.send(tools({{1, "Sword", {0.7f, 0.7f, 0.75f}, false}}));
    server_.send(playerStats(kPlayerId, {{"Score", "0"}}, false));
    server_.send(chat(-1, "Server", "Welcome to the test world!"));
    // After the world state, which stops every sound.
    server_.send(playSound(kPlayOnce, "chime", 0.8f, false, true, {0, 3, 0}));
    server_.send(playSound(kHumId, "hum", 0.5f, true, true, kSpinnerPosition));
    if (options_.sendEveryMessage)
        sendEveryMessage();
    if (options_.sendBadFrameAfterJoin)
        server_.send(rawFrame(30, 0, {}));
}

void DemoGame::sendEveryMessage()
{
    TestPart lamp;
    lamp.name = "Lamp";
    lamp.shape = 1;
    lamp.position = {4, 6, 4};
    lamp.size = {1, 1, 1};
    lamp.color = {1, 0.9f, 0.4f};
    // Id 900 lies past the nine full-state ids (0 to 8), so it can only be a later part.
    server_.send(partAdd(900, lamp));
    server_.send(humanoidState(90, 120, 20, 12));
    server_.send(teleport({6, 4, 6}));
    server_.send(remoteEvent("Announce", ""));
    server_.send(invokeResult(1, false, "no such function"));
    server_.send(playSound(1, "chime", 0.8f, false, true, {4, 6, 4}));
    server_.send(stopSound(1));
    server_.send(heldTool(kBotId, true, 0, {0.4f, 0.4f, 3}, {0.7f, 0.7f, 0.75f}));
    server_.send(playerStats(kBotId, {{"Score", "3"}}, true, "Red", {0.9f, 0.2f, 0.2f}));
    // Leaves and rejoins, so the bot is present again afterwards.
    server_.send(playerLeave(kBotId));
    server_.send(playerJoin(kBotId, kBotName));
}

void DemoGame::tick(double seconds)
{
    // Negates the bot's angle and converts it to degrees; at 2 s the angle is 1 rad and the yaw
    // about -57.3.
    float botYaw = -static_cast<float>(seconds * 0.5) * 57.29578f;
    server_.send(playerState(kBotId, botPosition(seconds), botYaw, true, false, 100));

    // 90 degrees per second, wrapped to [0, 360): at 5 s, 450 mod 360 gives 90.
    Vec3 spinnerRotation {0, static_cast<float>(std::fmod(seconds * 90.0, 360.0)), 0};
    server_.send(worldUpdate({{kSpinnerId, {kSpinnerPosition, spinnerRotation}}}));
}

void DemoGame::run()
{
    double lastTick = 0;
    double lastBotChat = 0;
    while (running_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bool join = false;
        std::string name;
        std::vector<std::string> relays;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            join = joinPending_;
            joinPending_ = false;
            name = joinName_;
            relays.swap(chatsToRelay_);
        }
        double now = nowSeconds();
        if (join) {
            greet(name);
            inGame_ = true;
            joinedAt_ = now;
            lastBotChat = now;
        }
        // Chat already swapped out is dropped here, so chat sent before a join, or while no client
        // is connected, is never relayed later.
        if (!inGame_ || !server_.hasClient())
            continue;
        for (const std::string& text : relays)
            server_.send(chat(kPlayerId, name.empty() ? "Guest" : name, text));
        // tick gets seconds since the join, so the bot and the spinner restart from their first
        // poses on each join.
        if (now - lastTick >= 0.05) {
            tick(now - joinedAt_);
            lastTick = now;
        }
        if (now - lastBotChat >= 15) {
            server_.send(chat(kBotId, kBotName, "Nice day for a walk."));
            server_.send(playSound(kPlayOnce, "pop", 0.7f, false, true, botPosition(now - joinedAt_)));
            lastBotChat = now;
        }
        // kicked_ limits this to one kick per connection until onConnect clears it.
        if (options_.kickAfterSeconds >= 0 && !kicked_ && now - joinedAt_ >= options_.kickAfterSeconds) {
            server_.send(kick(options_.kickReason));
            kicked_ = true;
        }
    }
}

}
