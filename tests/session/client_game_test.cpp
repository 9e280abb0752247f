// The built client joined to the test game server: start-up lines, the join,
// a screenshot of the world, a kick, and leaving through the second-instance
// close path.
#include "client_folder.h"
#include "support/child_process.h"
#include "support/screen_capture.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace std::chrono_literals;

namespace {

// The server prints the port it got when asked for port 0.
int serverPort(const std::string& outputFile)
{
    std::smatch match;
    std::string output = readWholeFile(outputFile);
    static const std::regex listening("listening on 127\\.0\\.0\\.1:(\\d+)");
    return std::regex_search(output, match, listening) ? std::stoi(match[1]) : 0;
}

bool isSkyBlue(ScreenCapture::Colour c)
{
    // The shipped sky, a bright blue above the horizon (not dimmed).
    return c.b > 180 && c.b > c.r + 40 && c.b >= c.g;
}

bool isGrassGreen(ScreenCapture::Colour c)
{
    return c.g > c.r + 20 && c.g > c.b + 20;
}

// The yellow crate of the demo world, lit or in shade.
int yellowPixelsBelowTheHorizon(const ScreenCapture& screen)
{
    int count = 0;
    for (int y = screen.height / 2; y < screen.height; y += 2) {
        for (int x = 0; x < screen.width; x += 2) {
            ScreenCapture::Colour c = screen.at(x, y);
            if (c.r > 120 && c.g > 100 && c.b < 60 && c.r > c.b + 80)
                ++count;
        }
    }
    return count;
}


// The interface's accent colour (56, 219, 173).
int accentPixels(const ScreenCapture& screen)
{
    int count = 0;
    for (int y = 0; y < 720; y += 2) {
        for (int x = 0; x < 1280; x += 2) {
            ScreenCapture::Colour c = screen.at(x, y);
            if (std::abs(c.r - 56) < 12 && std::abs(c.g - 219) < 12 && std::abs(c.b - 173) < 12)
                ++count;
        }
    }
    return count;
}

}

TEST(ClientGame, JoinsDrawsTheWorldIsKickedAndClosesForASecondInstance)
{
    ClientFolder folder(true);
    writeWholeFile(folder.dir.file("runtime/client/language.txt"), "en");

    ChildProcess server;
    std::string serverOutput = folder.dir.file("server.txt");
    ASSERT_TRUE(server.start({ZORV_TESTSERVER_PATH, "--port", "0", "--kick-after", "4", "--kick-reason", "Test over.", "--every-message"},
                             folder.dir.path(), {}, serverOutput));
    ASSERT_TRUE(eventually([&] { return serverPort(serverOutput) > 0; }, 10s));
    std::string port = std::to_string(serverPort(serverOutput));

    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe, "--server", "127.0.0.1", "--port", port, "--connect"}, folder.dir.path(),
                             folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Loaded complete world state from server: 9 parts"); }, 30s))
        << folder.log() << folder.errorLog();
    for (const char* line : {"Starting Client...\n", "Window Created.\n", "ImGui Initialized.\n",
                             "Renderer Initialized.\n", "Skybox Initialized.\n", "PhysicsWorld Initialized.\n",
                             "ShadowMap Initialized.\n", "Network Initialized.\n", "Starting Main Loop...\n",
                             "Joined with ID: 1\n", "Creating Character at: 0, 5.5, 0\n"})
        EXPECT_TRUE(folder.logHas(line)) << line;

    // The shipped sky faces make a whole cube map.
    EXPECT_EQ(folder.errorLog().find("WARNING: Sky faces"), std::string::npos) << folder.errorLog();

    // The server's client script ran and printed into the log.
    EXPECT_TRUE(eventually([&] { return folder.logHas("Hello from the test server's client script\n"); }, 10s));

    // Give the camera a moment to settle behind the character, then look.
    std::this_thread::sleep_for(1s);
    ScreenCapture screen;
    std::string error;
    if (captureScreen(screen, error)) {
        std::filesystem::create_directories(std::string(ZORV_BINARY_DIR) + "/artifacts");
        screen.savePng(std::string(ZORV_BINARY_DIR) + "/artifacts/client-joined.png");
        ASSERT_GE(screen.width, 1280);
        ASSERT_GE(screen.height, 720);
        // The HUD covers the top middle (the dock) and the bottom left (the
        // chat); the world shows around them.
        EXPECT_TRUE(isSkyBlue(screen.at(900, 20)));
        EXPECT_FALSE(isSkyBlue(screen.at(640, 20)));
        EXPECT_TRUE(isGrassGreen(screen.at(1250, 700)));
        EXPECT_GT(yellowPixelsBelowTheHorizon(screen), 200);
    } else {
        ADD_FAILURE() << "no screenshot: " << error;
    }

    ASSERT_TRUE(eventually([&] { return folder.logHas("Disconnected: Removed from the game: Test over."); }, 20s))
        << folder.log();
    // The messages sent after the join were all handled on the way.
    for (const char* line : {"Player 2 left, removed character and parts\n",
                             "Successfully created remote character for player 2 with avatar colors\n"})
        EXPECT_TRUE(folder.logHas(line)) << line;
    EXPECT_TRUE(client.running()) << "a kick leaves the client open behind the disconnected card";
    std::this_thread::sleep_for(500ms);
    if (captureScreen(screen, error)) {
        screen.savePng(std::string(ZORV_BINARY_DIR) + "/artifacts/client-disconnected.png");
        // The world is dimmed behind the card, whose "Reconnect" button is
        // the only bright accent on screen.
        EXPECT_FALSE(isSkyBlue(screen.at(900, 20)));
        EXPECT_GT(accentPixels(screen), 500);
    }

    ChildProcess second;
    ASSERT_TRUE(second.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(client.wait(20s), 0);
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(20s), 0);
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(10s), 0);
}
