// The built client and a website: which website an install talks to, and
// how a close request during a start-up wait on the website ends it.
#include "client_folder.h"
#include "support/child_process.h"
#include "support/window_close.h"
#include "test_website.h"
#include "web/command_line.h"
#include "web/web_state.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A close request ends the client within about a second however long the
// website takes. The bound leaves room for a loaded machine, where the
// client's own ending can take most of a second, and still catches a wait
// that runs on to the request's 30 s limit.
constexpr auto kQuickEnd = 5s;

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
    EXPECT_EQ(client.wait(20s), 0) << folder.log() << folder.errorLog();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, kQuickEnd);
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
    EXPECT_EQ(client.wait(20s), 0) << folder.log() << folder.errorLog();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kQuickEnd);
}

namespace {

// What every local user sees of a process's arguments.
std::string commandLineOf(pid_t pid)
{
    return readWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
}

bool sawRequestFor(const TestWebsite& website, const std::string& path)
{
    for (const RecordedRequest& request : website.requests())
        if (request.path == path)
            return true;
    return false;
}

}

// The token and the launch link's one-time ticket are gone from the command
// line by the time anyone could use them, and the ticket is traded at the
// website before the window is made. The website holds its answer so the
// client can be looked at in the middle of the trade.
TEST_F(ClientWebsiteTest, SecretsLeaveTheCommandLineAndTheLinkIsRedeemedBeforeTheWindow)
{
    ClientFolder folder(true);
    writeWholeFile(folder.dir.file("zorv.cfg"), "web=" + website.base() + "\n");
    WebAnswer dribble;
    dribble.mode = AnswerMode::Dribble;
    dribble.body = std::string(1000, ' ');
    website.setAnswer("POST", "/api/launch/redeem", dribble);
    const std::string link = "zorv://join?ticket=TICKET-8d1f&web=" + website.base();
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe, "--token", "TOKEN-5a9c", "--connect", link}, folder.dir.path(),
                             folder.environment()));
    ASSERT_TRUE(eventually([&] { return sawRequestFor(website, "/api/launch/redeem"); }, 20s)) << folder.log();

    std::string commandLine = commandLineOf(client.pid());
    EXPECT_NE(commandLine.find("--connect"), std::string::npos) << "the process is not the client";
    // Wiped too late for a watcher who waits on the executable: the log says
    // where a token is safe.
    EXPECT_TRUE(folder.logHas(std::string(kTokenOnCommandLineWarning) + "\n")) << folder.log();
    EXPECT_EQ(commandLine.find("TOKEN-5a9c"), std::string::npos);
    EXPECT_EQ(commandLine.find("TICKET-8d1f"), std::string::npos);
    EXPECT_EQ(commandLine.find("zorv://"), std::string::npos);
    EXPECT_FALSE(folder.logHas("Window Created.")) << folder.log();
    for (const RecordedRequest& request : website.requests()) {
        if (request.path == "/api/launch/redeem") {
            EXPECT_EQ(request.body, R"({"ticket":"TICKET-8d1f"})");
        }
    }

    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0) << folder.log() << folder.errorLog();
}

// A token in ZORV_TOKEN never stands where other users can read it: the
// client signs in with it, and neither its command line nor its environment
// (readable by this user and root only, and wiped all the same) holds it. A
// command line ending in an option that wants a value does not take the
// token for it.
TEST_F(ClientWebsiteTest, TokenFromTheEnvironmentSignsInAndIsGoneFromTheProcess)
{
    const std::vector<std::string> commandLines[] = {{}, {"--server"}, {"--token"}};
    for (const std::vector<std::string>& options : commandLines) {
        SCOPED_TRACE(options.empty() ? "no options" : options.back());
        website.clearRequests();
        ClientFolder folder(true);
        writeWholeFile(folder.dir.file("zorv.cfg"), "web=" + website.base() + "\n");
        std::map<std::string, std::string> environment = folder.environment();
        environment[kTokenVariable] = "ENV-TOKEN-71c2";
        std::vector<std::string> command {folder.exe};
        command.insert(command.end(), options.begin(), options.end());
        ChildProcess client;
        ASSERT_TRUE(client.start(command, folder.dir.path(), environment));
        ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();

        int verified = 0;
        for (const RecordedRequest& request : website.requests()) {
            if (request.path == "/api/verify") {
                EXPECT_EQ(request.header("Authorization"), "Bearer ENV-TOKEN-71c2");
                ++verified;
            }
        }
        EXPECT_EQ(verified, 1);
        std::string process = "/proc/" + std::to_string(client.pid());
        std::string startingEnvironment = readWholeFile(process + "/environ");
        EXPECT_NE(startingEnvironment.find("ZORV_NO_DESKTOP=1"), std::string::npos) << "the environment was not read";
        EXPECT_EQ(startingEnvironment.find("ENV-TOKEN-71c2"), std::string::npos);
        EXPECT_EQ(commandLineOf(client.pid()).find("ENV-TOKEN-71c2"), std::string::npos);
        EXPECT_FALSE(folder.logHas(kTokenOnCommandLineWarning)) << folder.log();
        client.signal(SIGTERM);
        EXPECT_EQ(client.wait(15s), 0);
    }
}
