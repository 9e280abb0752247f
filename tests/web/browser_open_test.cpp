#include "web/browser_open.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(OpenUrlInBrowser, WithoutTheDesktopTheAddressIsOnlyLogged)
{
    ::setenv("ZORV_NO_DESKTOP", "1", 1);
    EXPECT_FALSE(browserAvailable());
    ::testing::internal::CaptureStdout();
    openUrlInBrowser("http://127.0.0.1:1/login?client=player&redirect=secret-state");
    std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("http://127.0.0.1:1/login"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("secret-state"), std::string::npos) << logged;

    ::testing::internal::CaptureStderr();
    openUrlInBrowser("file:///etc/passwd");
    openUrlInBrowser("--help");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("non-web address"), std::string::npos);
}
