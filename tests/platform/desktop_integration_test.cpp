#include "platform/desktop_integration.h"

#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Restores one environment variable when the test ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            hadValue_ = true;
            old_ = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (hadValue_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool hadValue_ = false;
    std::string old_;
};

}

TEST(DesktopIntegration, OneSettingSwitchesTheDesktopOff)
{
    const std::pair<const char*, bool> cases[] = {
        {nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false},
    };
    for (const auto& [value, allowed] : cases) {
        ScopedVariable setting("ZORV_NO_DESKTOP", value);
        EXPECT_EQ(desktopIntegrationAllowed(), allowed) << (value ? value : "(unset)");
    }
    // CI's own variable means nothing to the client.
    ScopedVariable setting("ZORV_NO_DESKTOP", nullptr);
    ScopedVariable ci("CI", "true");
    EXPECT_TRUE(desktopIntegrationAllowed());
}

TEST(DesktopIntegration, ErrorBoxRunsADialogOnlyWhenTheDesktopIsAllowed)
{
    // A stand-in dialog program on PATH records that it ran.
    TempDir dir;
    std::string marker = dir.file("shown");
    writeWholeFile(dir.file("zenity"), "#!/bin/sh\necho shown >> '" + marker + "'\n");
    ASSERT_EQ(::chmod(dir.file("zenity").c_str(), 0755), 0);
    ScopedVariable path("PATH", dir.path().c_str());
    ScopedVariable display("DISPLAY", ":99");

    {
        ScopedVariable setting("ZORV_NO_DESKTOP", "1");
        ::testing::internal::CaptureStderr();
        showErrorBox("ZORV", "switched off");
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("ZORV: switched off"), std::string::npos);
        EXPECT_EQ(readWholeFile(marker), "");
    }
    {
        ScopedVariable setting("ZORV_NO_DESKTOP", "0");
        ::testing::internal::CaptureStderr();
        showErrorBox("ZORV", "switched on");
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(readWholeFile(marker), "shown\n");
    }
}
