// The built client and a website: which website an install talks to, and
// how a close request during a start-up wait on the website ends it.
#include "client_folder.h"
#include "support/child_process.h"
#include "support/window_close.h"
#include "test_website.h"
#include "web/web_state.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class ClientWebsiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(website.start(0, error)) << error;
        website.setDefaultAnswers();
    }

    // A saved token makes start-up check it with the website at once.
    static void saveTokenIn(const std::string& folder)
    {
        std::filesystem::create_directories(folder + "/runtime/client");
        writeWholeFile(folder + "/runtime/client/auth_token.txt", "saved-token\n");
    }

    bool websiteSawVerify() const
    {
        for (const RecordedRequest& request : website.requests())
            if (request.path == "/api/verify")
                return true;
        return false;
    }

    // The installed client in `folder`, started and held in its start-up
    // token check by a website that answers a byte at a time.
    void startInADribblingTokenCheck(const ClientFolder& folder, ChildProcess& client)
    {
        WebAnswer dribble;
        dribble.mode = AnswerMode::Dribble;
        dribble.body = std::string(1000, ' ');
        website.setAnswer("POST", "/api/verify", dribble);
        writeWholeFile(folder.dir.file("zorv.cfg"), "web=" + website.base() + "\n");
        saveTokenIn(folder.dir.path());
        ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
        ASSERT_TRUE(eventually([&] { return websiteSawVerify(); }, 20s)) << folder.log();
    }

    TestWebsite website;
};

}

TEST_F(ClientWebsiteTest, InstallFolderIsFoundAndItsConfigNamesTheWebsite)
{
    ClientFolder folder(true);
    writeWholeFile(folder.dir.file("zorv.cfg"), "version=1.0\nweb=" + website.base() + "/ \r\n");
    saveTokenIn(folder.dir.path());
    // Started from elsewhere: the install folder becomes the working folder.
    std::filesystem::create_directories(folder.dir.file("elsewhere"));
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.file("elsewhere"), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();

    std::vector<RecordedRequest> seen = website.requests();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api/verify");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer saved-token");
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("elsewhere/runtime")));
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0);
}

TEST_F(ClientWebsiteTest, OutsideAnInstallFolderTheConfigIsNotRead)
{
    // No shaders beside the executable: run from a folder that has them and
    // a configuration naming the test website, which must not be used.
    ClientFolder folder(false);
    std::string work = folder.dir.file("work");
    std::filesystem::create_directories(work);
    copyRunTimeData(work);
    writeWholeFile(work + "/zorv.cfg", "web=" + website.base() + "\n");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, work, folder.environment()));
    std::string log = work + "/runtime/client/client_log.txt";
    ASSERT_TRUE(eventually([&] { return readWholeFile(log).find("Starting Main Loop...") != std::string::npos; }, 20s))
        << readWholeFile(log);
    EXPECT_NE(readWholeFile(log).find(std::string("Browser not opened (ZORV_NO_DESKTOP is set): ") + kDefaultWebBase + "/login\n"),
              std::string::npos)
        << readWholeFile(log);
    EXPECT_TRUE(website.requests().empty());
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0);
}

TEST_F(ClientWebsiteTest, CloseRequestDuringAStartUpWaitEndsTheClientQuickly)
{
    ClientFolder folder(true);
    ChildProcess client;
    startInADribblingTokenCheck(folder, client);
    if (HasFatalFailure())
        return;
    std::this_thread::sleep_for(300ms);

    client.signal(SIGTERM);
    auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(client.wait(5s), 0) << folder.log() << folder.errorLog();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1s);
    // The saved token was not given up because the check was cut short.
    EXPECT_EQ(readWholeFile(folder.dir.file("runtime/client/auth_token.txt")), "saved-token\n");
}

TEST_F(ClientWebsiteTest, WindowCloseDuringAStartUpWaitEndsTheClientQuickly)
{
    ClientFolder folder(true);
    ChildProcess client;
    startInADribblingTokenCheck(folder, client);
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(askWindowToClose(client.pid()));
    auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(client.wait(5s), 0) << folder.log() << folder.errorLog();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
}
