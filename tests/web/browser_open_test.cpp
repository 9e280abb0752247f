/*
 * Checks that openUrlInBrowser falls back to logging when it may not or cannot reach a desktop,
 * and that it refuses addresses that are not web addresses. ScopedVariable changes environment
 * variables for one block and restores them afterwards. This lets the display check run without
 * DISPLAY or WAYLAND_DISPLAY while leaving the process environment as it was.
 */
#include "web/browser_open.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Sets an environment variable for one scope, putting the old value back.
class ScopedVariable {
public:
    // A null value unsets the variable.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // The old value is copied at once, since getenv's pointer may not stay valid after setenv.
        old_ = had_ ? old : "";
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        // A variable that was unset before is unset again rather than set to an empty string.
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    // Copying is deleted so that only one object restores a given variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}

TEST(OpenUrlInBrowser, WithoutTheDesktopTheAddressIsOnlyLoggedWithTheReason)
{
    ::setenv("ZORV_NO_DESKTOP", "1", 1);
    EXPECT_FALSE(browserAvailable());
    ::testing::internal::CaptureStdout();
    // The log must keep the address up to its path but leave out the query text.
    openUrlInBrowser("http://127.0.0.1:1/login?client=player&redirect=secret-state");
    std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("http://127.0.0.1:1/login"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("secret-state"), std::string::npos) << logged;
    EXPECT_NE(logged.find("(ZORV_NO_DESKTOP is set)"), std::string::npos) << logged;
    {
        // The desktop may be touched, but there is none to touch.
        ScopedVariable desktop("ZORV_NO_DESKTOP", "0");
        // With no X11 or Wayland display set, the desktop cannot be reached even though it is
        // allowed.
        ScopedVariable x11("DISPLAY", nullptr);
        ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
        ::testing::internal::CaptureStdout();
        openUrlInBrowser("http://127.0.0.1:1/games");
        logged = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(logged.find("Browser not opened (no display): http://127.0.0.1:1/games"), std::string::npos)
            << logged;
    }

    ::testing::internal::CaptureStderr();
    // A file address and an option-like string both take the refusal path.
    openUrlInBrowser("file:///etc/passwd");
    openUrlInBrowser("--help");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("non-web address"), std::string::npos);
}
