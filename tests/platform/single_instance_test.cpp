#include "platform/single_instance.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// The lock file takes our pid; a link planted under its name must not pass
// that write on to the file it names.
TEST(SingleInstance, PlantedLinksInPlaceOfTheLockLeaveTheirTargetsAlone)
{
    TempDir dir;
    const std::string precious = "alias ls='ls --color'\n";
    const std::pair<const char*, int (*)(const char*, const char*)> plants[] = {
        {"symbolic link", ::symlink}, {"hard link", ::link}};
    for (const auto& [kind, make] : plants) {
        writeWholeFile(dir.file("target"), precious);
        std::string lock = dir.file(std::string("lock-") + (make == ::link ? "hard" : "soft"));
        ASSERT_EQ(make(dir.file("target").c_str(), lock.c_str()), 0);
        EXPECT_FALSE(enforceSingleInstance(lock, std::chrono::milliseconds(0))) << kind;
        EXPECT_EQ(readWholeFile(dir.file("target")), precious) << kind;
    }

    std::string own = dir.file("own.lock");
    EXPECT_TRUE(enforceSingleInstance(own, std::chrono::milliseconds(0)));
    EXPECT_EQ(readWholeFile(own), std::to_string(::getpid()) + "\n");
}
