#pragma once

#include "support/temp_dir.h"
#include "test_website.h"

#include <gtest/gtest.h>
#include <string>

// The web state (every session value) and the avatar back at their start
// values.
void resetSessionValues();

// A running test website for one test; requests to it never pass a proxy.
class WebsiteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { website.stop(); }

    void answer(const std::string& method, const std::string& path, const std::string& body, int status = 200);

    TestWebsite website;
};

// Besides the website: a fresh working directory with "runtime/client", a
// private configuration folder for the per-user key, and the session values
// at their start values, all put back afterwards.
class SessionTest : public WebsiteTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void resetSession();
    std::string tokenFile() const { return dir.file("runtime/client/auth_token.txt"); }

    TempDir dir;
    std::string previousDirectory;
};
