// The built client's first screen in a real window: the sign-in dialog over
// the menu backdrop.
#include "client_folder.h"
#include "support/child_process.h"
#include "support/screen_capture.h"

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

// The accent colour of the dialog's main button; it brightens while the
// browser sign-in waits, hence the wide tolerance.
int accentPixels(const ScreenCapture& screen)
{
    int count = 0;
    for (int y = 0; y < 720; y += 2) {
        for (int x = 0; x < 1280; x += 2) {
            if (near(screen.at(x, y), 56, 219, 173, 40))
                ++count;
        }
    }
    return count;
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
        std::filesystem::create_directories(std::string(ZORV_BINARY_DIR) + "/artifacts");
        screen.savePng(std::string(ZORV_BINARY_DIR) + "/artifacts/client-sign-in.png");
        ASSERT_GE(screen.width, 1280);
        ASSERT_GE(screen.height, 720);
        // The gradient runs from (18, 32, 44) at the top to (8, 10, 16) at
        // the bottom; the dialog sits in the middle with its accent buttons.
        EXPECT_TRUE(near(screen.at(20, 2), 18, 32, 44, 6));
        EXPECT_TRUE(near(screen.at(20, 717), 8, 10, 16, 6));
        EXPECT_GT(accentPixels(screen), 1000);
    } else {
        ADD_FAILURE() << "no screenshot: " << error;
    }
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(20s), 0);
}
