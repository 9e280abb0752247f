// The built client's first screen in a real window: the sign-in dialog over
// the menu backdrop, also while start-up waits for the website.
#include "client_folder.h"
#include "support/child_process.h"
#include "support/screen_capture.h"
#include "test_website.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

bool near(ScreenCapture::Colour c, int r, int g, int b, int tolerance)
{
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// Every second pixel of the window's area that is near a colour.
int pixelsNear(const ScreenCapture& screen, ScreenCapture::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < 720; y += 2) {
        for (int x = 0; x < 1280; x += 2) {
            if (near(screen.at(x, y), colour.r, colour.g, colour.b, tolerance))
                ++count;
        }
    }
    return count;
}

// The accent colour of the dialog's main button; it brightens while the
// browser sign-in waits, hence the wide tolerance.
int accentPixels(const ScreenCapture& screen)
{
    return pixelsNear(screen, {56, 219, 173}, 40);
}

// The same button dimmed, as a busy screen draws it.
int busyAccentPixels(const ScreenCapture& screen)
{
    return pixelsNear(screen, {41, 140, 117}, 16);
}

// Where the screen is saved for a look after the run.
// The menu screens' backdrop fills the 1280 x 720 window: its gradient runs
// from (18, 32, 44) at the top to (8, 10, 16) at the bottom.
void expectMenuBackdrop(const ScreenCapture& screen)
{
    ASSERT_GE(screen.width, 1280);
    ASSERT_GE(screen.height, 720);
    EXPECT_TRUE(near(screen.at(20, 2), 18, 32, 44, 6));
    EXPECT_TRUE(near(screen.at(20, 717), 8, 10, 16, 6));
}

void saveArtifact(const ScreenCapture& screen, const std::string& name)
{
    std::filesystem::create_directories(std::string(ZORV_BINARY_DIR) + "/artifacts");
    screen.savePng(std::string(ZORV_BINARY_DIR) + "/artifacts/" + name);
}

}

TEST(ClientScreens, StartsOnTheSignInDialogOverTheBackdrop)
{
    ClientFolder folder(true);
    writeWholeFile(folder.dir.file("runtime/client/language.txt"), "en");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    std::this_thread::sleep_for(1s);

    ScreenCapture screen;
    std::string error;
    if (captureScreen(screen, error)) {
        saveArtifact(screen, "client-sign-in.png");
        expectMenuBackdrop(screen);
        // The dialog sits in the middle with its accent buttons.
        EXPECT_GT(accentPixels(screen), 1000);
    } else {
        ADD_FAILURE() << "no screenshot: " << error;
    }
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(20s), 0);
}

// A saved token is checked with the website before the frame loop runs; a
// website that takes the request and never answers holds that check for up
// to 30 s, and all that time the window shows the sign-in dialog, busy, over
// the backdrop rather than staying black.
TEST(ClientScreens, DrawsTheBusySignInDialogWhileStartUpWaitsForTheWebsite)
{
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    website.setDefaultAnswers();
    WebAnswer never;
    never.delayMs = 10 * 60 * 1000;
    website.setAnswer("POST", "/api/verify", never);

    ClientFolder folder(true);
    writeWholeFile(folder.dir.file("runtime/client/language.txt"), "en");
    writeWholeFile(folder.dir.file("runtime/client/auth_token.txt"), "saved-token\n");
    writeWholeFile(folder.dir.file("zorv.cfg"), "web=" + website.base() + "\n");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
    auto verifyAsked = [&] {
        for (const RecordedRequest& request : website.requests())
            if (request.path == "/api/verify")
                return true;
        return false;
    };
    ASSERT_TRUE(eventually(verifyAsked, 20s)) << folder.log();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(folder.logHas("Starting Main Loop...")) << "the website's wait is over";

    ScreenCapture screen;
    if (captureScreen(screen, error)) {
        saveArtifact(screen, "client-start-up-wait.png");
        expectMenuBackdrop(screen);
        EXPECT_GT(busyAccentPixels(screen), 1000);
        EXPECT_EQ(accentPixels(screen), 0) << "a button takes input";
    } else {
        ADD_FAILURE() << "no screenshot: " << error;
    }
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(5s), 0) << folder.log() << folder.errorLog();
}
