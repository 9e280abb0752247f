/*
 * Sets up the fixtures the web tests share. WebsiteTest clears proxy variables and starts a test
 * website. SessionTest adds a temporary working directory and private XDG folders, and resets the
 * web state and own avatar both before and after each test.
 */
#include "web_test_support.h"

#include "web/web_state.h"
#include "world/avatar.h"
#include "world/world_state.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

void WebsiteTest::SetUp()
{
    // Clearing these keeps requests to the local test website from being sent through a proxy.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
}

void WebsiteTest::answer(const std::string& method, const std::string& path, const std::string& body, int status)
{
    WebAnswer canned;
    canned.body = body;
    canned.status = status;
    website.setAnswer(method, path, canned);
}

void SessionTest::SetUp()
{
    WebsiteTest::SetUp();
    char current[PATH_MAX];
    ASSERT_NE(::getcwd(current, sizeof(current)), nullptr);
    // Kept so TearDown can return to the directory the test started in.
    previousDirectory = current;
    ASSERT_EQ(::mkdir(dir.file("runtime").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("runtime/client").c_str(), 0700), 0);
    // The folders are made before chdir, after which the relative runtime/client path resolves
    // inside the temporary folder.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    ::setenv("ZORV_NO_DESKTOP", "1", 1);
    resetSession();
}

void SessionTest::TearDown()
{
    // Resetting again keeps one test's session values out of the next test.
    resetSession();
    EXPECT_EQ(::chdir(previousDirectory.c_str()), 0);
    WebsiteTest::TearDown();
}

void SessionTest::resetSession()
{
    resetSessionValues();
}

void resetSessionValues()
{
    resetWebState();
    worldState.ownAvatar = AvatarData {};
}
