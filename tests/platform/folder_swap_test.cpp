#include "platform/folder_swap.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Without a one-step exchange, two folders are swapped by three renames only
// where nobody else can create an entry beside either of them: between the
// renames each name is free for a moment. Elsewhere nothing is renamed at
// all, and the reason says why.
TEST(FolderSwap, ThreeRenamesOnlyWhereNobodyElseCanTakeAName)
{
    struct Case {
        const char* name;
        mode_t sharedMode; // of the folder holding `second`
        const char* refusal; // "" when swapped
    };
    const Case cases[] = {
        {"a private folder", 0755, ""},
        {"a sticky folder anyone can write", 01777, "can be written by other users."},
        {"a folder its group can write", 0775, "can be written by other users."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.file("private/first"));
        std::filesystem::create_directories(dir.file("shared/second"));
        writeWholeFile(dir.file("private/first/which"), "first");
        writeWholeFile(dir.file("shared/second/which"), "second");
        ASSERT_EQ(::chmod(dir.file("shared").c_str(), c.sharedMode), 0);
        int renames = 0;
        FolderSwapProbe probe;
        probe.withoutExchange = true;
        probe.beforeRename = [&](int) { return ++renames > 0; };
        std::string error, reason;
        bool swapped = exchangeFolders(dir.file("private/first"), dir.file("shared/second"), error, &probe);
        EXPECT_EQ(threeRenamesAreSafe(dir.file("private/first"), dir.file("shared/second"), reason), swapped);
        if (std::string(c.refusal).empty()) {
            EXPECT_TRUE(swapped) << error;
            EXPECT_EQ(readWholeFile(dir.file("shared/second/which")), "first");
        } else {
            EXPECT_FALSE(swapped);
            EXPECT_NE(error.find(dir.file("shared") + " " + c.refusal), std::string::npos) << error;
            EXPECT_EQ(renames, 0);
            EXPECT_EQ(readWholeFile(dir.file("shared/second/which")), "second");
            EXPECT_EQ(readWholeFile(dir.file("private/first/which")), "first");
        }
        // Where the file system can exchange in one step, nothing is at risk.
        std::string ignored;
        EXPECT_TRUE(canSwapFolder(dir.file("shared/second"), dir.file("private"), ignored));
        EXPECT_EQ(canSwapFolder(dir.file("shared/second"), dir.file("private"), ignored, &probe), swapped);
        EXPECT_FALSE(std::filesystem::exists(dir.file("private/swap-probe-1")));
        ::chmod(dir.file("shared").c_str(), 0700);
    }
}
