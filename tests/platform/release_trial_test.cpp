#include "platform/release_trial.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One release on trial: its first start holds the trial, a start beside it
// finds it held, and once the holder is gone without ending the trial the
// next start finds it failed, except one the updater started to try it.
TEST(ReleaseTrial, FirstStartTriesLaterStartsFindItRunningOrFailed)
{
    TempDir folder;
    EXPECT_EQ(joinReleaseTrial(folder.path(), false).part, TrialPart::NotOnTrial);
    std::string error;
    ASSERT_TRUE(startReleaseTrial(folder.path(), "2.0", error)) << error;
    {
        ReleaseTrial first = joinReleaseTrial(folder.path(), false);
        EXPECT_EQ(first.part, TrialPart::Ours);
        EXPECT_EQ(first.version, "2.0");
        EXPECT_EQ(joinReleaseTrial(folder.path(), true).part, TrialPart::Running);
        EXPECT_TRUE(readReleaseTrial(folder.path()).tried);
    }
    ReleaseTrial failed = joinReleaseTrial(folder.path(), false);
    EXPECT_EQ(failed.part, TrialPart::Failed);
    EXPECT_EQ(failed.version, "2.0");
    EXPECT_EQ(joinReleaseTrial(folder.path(), true).part, TrialPart::Ours);

    // Closed while it started: the next start tries again.
    {
        ReleaseTrial closing = joinReleaseTrial(folder.path(), true);
        withdrawReleaseTry(closing);
    }
    EXPECT_FALSE(readReleaseTrial(folder.path()).tried);
    EXPECT_EQ(joinReleaseTrial(folder.path(), false).part, TrialPart::Ours);

    endReleaseTrial(folder.path());
    EXPECT_FALSE(readReleaseTrial(folder.path()).onTrial);
    EXPECT_EQ(joinReleaseTrial(folder.path(), false).part, TrialPart::NotOnTrial);
}

// A try ended from outside is taken back by the updater that saw it, only
// while nobody holds the trial and only for the version it swapped in.
TEST(ReleaseTrial, TheUpdaterTakesBackATryEndedFromOutsideOnlyForItsRelease)
{
    TempDir folder;
    std::string error;
    ASSERT_TRUE(startReleaseTrial(folder.path(), "2.0", error)) << error;
    {
        ReleaseTrial held = joinReleaseTrial(folder.path(), true);
        withdrawEndedTry(folder.path(), "2.0");
        EXPECT_TRUE(readReleaseTrial(folder.path()).tried) << "taken back from under the client holding it";
    }
    withdrawEndedTry(folder.path(), "3.0");
    EXPECT_TRUE(readReleaseTrial(folder.path()).tried) << "taken back from another release";
    withdrawEndedTry(folder.path(), "2.0");
    EXPECT_FALSE(readReleaseTrial(folder.path()).tried);
    EXPECT_EQ(joinReleaseTrial(folder.path(), false).part, TrialPart::Ours);
}

// Only a regular file of this user, small as a trial file is, counts: a
// link, a pipe (which must not hold the start), a huge file or one of
// another user (who may write a shared install) is no trial, and so can
// neither send the install back nor hold a start.
TEST(ReleaseTrial, PlantedFilesAreNoTrial)
{
    TempDir folder;
    const std::string trial = folder.file(kReleaseTrialFile);
    const std::string real = folder.file("real.txt");
    writeWholeFile(real, "2.0\ntried\n");
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        {"link", [&] { return ::symlink(real.c_str(), trial.c_str()) == 0; }},
        {"pipe", [&] { return ::mkfifo(trial.c_str(), 0600) == 0; }},
        {"huge", [&] {
             writeWholeFile(trial, "2.0\ntried\n" + std::string(1 << 20, 'x'));
             return true;
         }},
        {"another user's", [&] {
             writeWholeFile(trial, "2.0\ntried\n");
             return ::getuid() == 0 && ::chown(trial.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(trial);
        if (!c.plant()) {
            std::cout << "skipped " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        EXPECT_FALSE(readReleaseTrial(folder.path()).onTrial);
        EXPECT_EQ(joinReleaseTrial(folder.path(), false).part, TrialPart::NotOnTrial);
    }
    EXPECT_EQ(readWholeFile(real), "2.0\ntried\n");
}

}
