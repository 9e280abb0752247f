#include "web/update_recovery.h"

#include "platform/close_request.h"
#include "platform/folder_swap.h"
#include "platform/release_trial.h"
#include "web/client_update.h"
#include "web/refused_update.h"
#include "update_fixture.h"
#include "web_test_support.h"

#include "support/child_process.h"
#include "support/other_user.h"
#include "support/update_package.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The install of UpdateFixture after updates that were cut off, failed or
// whose release failed, and the starts that follow.
class UpdateRecoveryTest : public UpdateFixture {};

// Stopped at each marked point as if killed there, then a normal start: the
// user's runtime folder is in the install and nothing of the attempt is
// left beside it once a client of the install in place has started.
TEST_F(UpdateRecoveryTest, InterruptedUpdateIsPutRightAtTheNextStart)
{
    offerVersion("2.0");
    const std::string good = makeTarGz(recorderInstallEntries("2.0"));
    const std::string failing = packageWithClient("2.0", "exit 3");
    struct Case {
        UpdateStep step;
        const std::string* archive;
        bool newInstall;  // which install the start finds in place
        bool keptBeside;  // the previous install stays until the release has started
    };
    const Case cases[] = {
        {UpdateStep::Downloaded, &good, false, false},   {UpdateStep::Unpacked, &good, false, false},
        {UpdateStep::RuntimeMoved, &good, false, false}, {UpdateStep::Swapped, &good, true, true},
        {UpdateStep::ClientStarted, &good, true, false}, {UpdateStep::SwappedBack, &failing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        offerSigned(*c.archive);
        ASSERT_TRUE(updateKilledWhere([&c](UpdateStep step) { return step == c.step; }))
            << "the marked point was not reached";
        EXPECT_NE(beside().size(), 1u);
        // The client the update started runs on and ends the trial.
        if (c.step == UpdateStep::ClientStarted) {
            EXPECT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
        }

        UpdateRecovery recovery = normalStart();
        EXPECT_FALSE(recovery.mustEnd);
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(fs::exists(install + "/zorv.cfg"), c.newInstall);
        EXPECT_EQ(readWholeFile(install + "/zorv-client") == kOldClient, !c.newInstall);
        EXPECT_EQ(beside().size(), c.keptBeside ? 2u : 1u);
        // This start reaches its frame loop.
        confirmReleaseStarted(recovery);
        expectWholeInstall(c.newInstall);
        EXPECT_FALSE(onTrial());
        EXPECT_EQ(remembersRefusal(), c.archive == &failing);
        restoreOldInstall();
    }
}

// A release that ends with a failure before its frame loop while the updater
// that started it has been killed, or one whose first start after a cut-off
// update dies: a later start puts back the install that ran before it, starts
// that install's client in its place, and the release is not fetched again
// for a day.
TEST_F(UpdateRecoveryTest, ReleaseThatDiesAtStartWithTheUpdaterGoneGivesWayToThePreviousInstall)
{
    offerVersion("2.0");
    makeOldClientARecorder();
    const std::string recorder = readWholeFile(install + "/zorv-client");
    offerSigned(packageWithClient("2.0", std::string(kMarksItsTry) + "touch \"$(dirname \"$0\")/ran\"; exit 3"));
    struct Case {
        UpdateStep killedAt;
        int triesBeforeIt; // starts of the release that die before the one that goes back
    };
    const Case cases[] = {{UpdateStep::ClientStarted, 0}, {UpdateStep::Swapped, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.killedAt));
        website.clearRequests();
        ASSERT_TRUE(updateKilledWhere([&c](UpdateStep step) { return step == c.killedAt; }));
        if (c.killedAt == UpdateStep::ClientStarted) {
            ASSERT_TRUE(eventually([&] { return fs::exists(install + "/ran"); }, 10s));
        }
        // The release's own start keeps the previous install: it has not
        // shown yet that it runs. This one dies (its hold on the trial goes).
        for (int i = 0; i < c.triesBeforeIt; ++i) {
            UpdateRecovery dying = normalStart({"--connect", "zorv://x"});
            EXPECT_FALSE(dying.mustEnd);
            EXPECT_EQ(dying.trial.part, TrialPart::Ours);
            EXPECT_TRUE(fs::exists(install + "/zorv.cfg"));
            EXPECT_EQ(beside().size(), 2u);
        }
        EXPECT_FALSE(remembersRefusal());

        UpdateRecovery recovery = normalStart({"--connect", "zorv://x"});
        EXPECT_TRUE(recovery.mustEnd);
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
        EXPECT_TRUE(remembersRefusal());
        ASSERT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
        EXPECT_EQ(recordedArguments(install), (std::vector<std::string> {"--updated", "--connect", "zorv://x"}));

        // The next starts run the previous install and leave the release be.
        for (int start = 0; start < 2; ++start) {
            EXPECT_FALSE(normalStart().mustEnd);
            EXPECT_FALSE(updateInstall(settings, {}));
        }
        EXPECT_EQ(requestsFor(kPackagePath), 1);
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
        for (const char* added : {"started-with.txt", "command-line.txt", "ran"})
            fs::remove_all(install + "/" + added);
        fs::remove(refusedNote());
    }
}

// Going back from a failed release can fail too (a rename refused): the
// install before it and the user's data stay, and the next start goes back.
TEST_F(UpdateRecoveryTest, GoingBackThatFailsIsTriedAgainAtTheNextStart)
{
    std::string recorder;
    ASSERT_NO_FATAL_FAILURE(swapInAReleaseThatDiesWithTheUpdaterGone(recorder));

    settings.folderSwap.withoutExchange = true;
    settings.folderSwap.beforeRename = [](int rename) { return rename != 1; };
    UpdateRecovery refused = normalStart();
    EXPECT_FALSE(refused.mustEnd);
    EXPECT_TRUE(fs::exists(install + "/zorv.cfg"));
    EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
    EXPECT_EQ(beside().size(), 2u);

    settings.folderSwap = {};
    EXPECT_TRUE(normalStart().mustEnd);
    EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
    EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
    EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
    EXPECT_TRUE(remembersRefusal());
    EXPECT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
}

// Ctrl+C or a closed terminal while a start goes back from a failed release,
// or while the updater puts back the install before the release whose
// client it saw fail: the install goes back all the same, but no client is
// started in the closed one's place.
TEST_F(UpdateRecoveryTest, CloseRequestWhileGoingBackStartsNoClient)
{
    for (bool byTheUpdater : {false, true}) {
        SCOPED_TRACE(byTheUpdater ? "the updater swaps back" : "a start goes back");
        std::string recorder;
        FolderSwapProbe closing;
        closing.withoutExchange = true;
        auto exchanges = std::make_shared<int>(-1);
        closing.beforeRename = [exchanges, byTheUpdater](int rename) {
            if (rename == 0)
                ++*exchanges;
            if (*exchanges == (byTheUpdater ? 1 : 0) && rename == 1)
                requestClose();
            return true;
        };
        if (byTheUpdater) {
            offerVersion("2.0");
            makeOldClientARecorder();
            recorder = readWholeFile(install + "/zorv-client");
            offerSigned(packageWithClient("2.0", "exit 3"));
            settings.folderSwap = closing;
            EXPECT_TRUE(updateInstall(settings, {"--connect", "zorv://x"}));
        } else {
            ASSERT_NO_FATAL_FAILURE(swapInAReleaseThatDiesWithTheUpdaterGone(recorder));
            settings.folderSwap = closing;
            EXPECT_TRUE(normalStart().mustEnd);
        }
        clearCloseRequest();
        settings.folderSwap = {};
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
        EXPECT_TRUE(remembersRefusal());
        std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(fs::exists(install + "/" + kRecordedArgumentsFile));
        fs::remove(refusedNote());
        restoreOldInstall();
    }
}

// Going back from a failed release, on a file system without a two-folder
// exchange, cut off by a kill where the install folder is missing: the next
// start puts the install before it back, and the release stays remembered
// as failed, so it is not fetched again.
TEST_F(UpdateRecoveryTest, GoingBackCutOffStillRemembersTheFailedRelease)
{
    std::string recorder;
    ASSERT_NO_FATAL_FAILURE(swapInAReleaseThatDiesWithTheUpdaterGone(recorder));

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        settings.folderSwap.withoutExchange = true;
        settings.folderSwap.beforeRename = [](int rename) {
            if (rename == 2)
                ::_exit(7);
            return true;
        };
        normalStart();
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
    ASSERT_FALSE(fs::exists(install));

    EXPECT_FALSE(normalStart().mustEnd);
    EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
    EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
    EXPECT_TRUE(remembersRefusal());
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 1);
}

// A swap without a one-step exchange cut off where the install's name is
// free, and another user takes it with a folder of their own (empty, or
// holding a runtime folder with their files): no start puts the install
// or the user's data into their folder, nor takes their files in. Once the
// name is free again, a start puts everything back.
TEST_F(UpdateRecoveryTest, InstallNameTakenByAnotherUserGetsNothingOfTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder another user's";
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    for (bool withRuntime : {false, true}) {
        SCOPED_TRACE(withRuntime ? "their folder holds a runtime folder" : "their folder is empty");
        FolderSwapProbe swap;
        swap.withoutExchange = true;
        swap.beforeRename = [](int rename) {
            if (rename == 2)
                ::_exit(7);
            return true;
        };
        ASSERT_TRUE(updateKilledWhere([](UpdateStep) { return false; }, swap));
        ASSERT_FALSE(fs::exists(install));
        fs::create_directories(install);
        if (withRuntime) {
            fs::create_directories(install + "/runtime/client");
            writeWholeFile(install + "/runtime/client/auth_token.txt", "theirs");
            ASSERT_EQ(::chown((install + "/runtime/client").c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown((install + "/runtime").c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chown(install.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(install.c_str(), 0777), 0);

        testing::internal::CaptureStdout();
        putRightInterruptedUpdates(settings);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Update: " + install + " is not this user's own folder; leaving what an update left in "),
                  std::string::npos)
            << log;
        struct stat theirs {};
        ASSERT_EQ(::lstat(install.c_str(), &theirs), 0);
        EXPECT_EQ(theirs.st_uid, 65534u);
        std::vector<std::string> held;
        for (const auto& item : fs::directory_iterator(install))
            held.push_back(item.path().filename().string());
        EXPECT_EQ(held, withRuntime ? std::vector<std::string> {"runtime"} : std::vector<std::string> {});
        EXPECT_EQ(beside().size(), 2u);

        fs::remove_all(install);
        putRightInterruptedUpdates(settings);
        UpdateRecovery recovery = normalStart();
        confirmReleaseStarted(recovery);
        expectWholeInstall(false);
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), kOldClient);
        restoreOldInstall();
    }
}

// While a client of the new release is starting, neither its own start nor
// another one removes the install before it, or puts it back.
TEST_F(UpdateRecoveryTest, PreviousInstallStaysWhileTheReleaseIsTried)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    ASSERT_TRUE(updateKilledWhere([](UpdateStep step) { return step == UpdateStep::ClientStarted; }));
    ASSERT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
    // As if the recorder had not reached its frame loop.
    ASSERT_TRUE(fs::exists(install + "/zorv.cfg"));
    std::string error;
    ASSERT_TRUE(startReleaseTrial(install, "2.0", error)) << error;
    // As the recorder's own start marks it.
    writeWholeFile(install + "/" + kReleaseTrialFile, readWholeFile(install + "/" + kReleaseTrialFile) + "tried\n");

    // The updater started it to try the release.
    UpdateRecovery trying = normalStart({"--updated", "--token", "t"});
    EXPECT_EQ(trying.trial.part, TrialPart::Ours);
    EXPECT_FALSE(trying.mustEnd);
    // Another start meanwhile.
    UpdateRecovery other = normalStart();
    EXPECT_EQ(other.trial.part, TrialPart::Running);
    EXPECT_FALSE(other.mustEnd);
    EXPECT_EQ(beside().size(), 2u);
    EXPECT_TRUE(fs::exists(install + "/zorv.cfg"));

    confirmReleaseStarted(trying);
    expectWholeInstall(true);
    EXPECT_FALSE(onTrial());
    EXPECT_FALSE(remembersRefusal());
    // A later start finds nothing to do.
    EXPECT_EQ(normalStart().trial.part, TrialPart::NotOnTrial);
    expectWholeInstall(true);
}

// A release's first try, closed before its frame loop, takes its try back;
// when that try has itself updated the install to a newer release, whose
// client runs on unwatched, the newer release's trial keeps its tried line:
// should that client die before its frame loop, the next start finds the
// trial failed instead of trying the release again.
TEST_F(UpdateRecoveryTest, LeavingATrialTakesBackOnlyTheTryThisProcessHolds)
{
    std::string error;
    writeWholeFile(install + "/zorv.cfg", "version=2.0\n");
    ASSERT_TRUE(startReleaseTrial(install, "2.0", error)) << error;
    UpdateRecovery trying = normalStart();
    ASSERT_EQ(trying.trial.part, TrialPart::Ours);

    settings.version = "2.0";
    offerVersion("3.0");
    offerSigned(packageWithClient("3.0", std::string(kMarksItsTry) + "sleep 1"));
    settings.atStep = [](UpdateStep step) {
        if (step == UpdateStep::ClientStarted)
            requestClose();
    };
    EXPECT_TRUE(updateInstall(settings, {}));
    clearCloseRequest();
    ASSERT_EQ(readReleaseTrial(install).version, "3.0");
    ASSERT_TRUE(eventually([&] { return readReleaseTrial(install).tried; }, 10s));

    leaveReleaseTrial(trying);
    EXPECT_TRUE(readReleaseTrial(install).tried);
}

// Where an interrupted attempt left the runtime folder: in its unpacked
// package, or (an older layout) in the attempt's folder itself. A runtime
// folder the install already holds is never replaced, and the leftover that
// holds the other one is kept rather than deleted.
TEST_F(UpdateRecoveryTest, RecoveryBringsTheRuntimeFolderBackOrKeepsIt)
{
    struct Case {
        const char* holder;
        bool installHasOne;
    };
    const Case cases[] = {{"install", false}, {"install.swap", false}, {"", false}, {"install", true}};
    std::string leftover = root.file(".zorv.update-x1Y2z3");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + (c.installHasOne ? ", install has one" : ""));
        std::string holder = leftover + (*c.holder ? "/" + std::string(c.holder) : "");
        fs::create_directories(holder + "/runtime/client");
        writeWholeFile(holder + "/runtime/client/auth_token.txt", "left");
        fs::permissions(leftover, fs::perms::owner_all);
        if (!c.installHasOne)
            fs::remove_all(install + "/runtime");
        recoverInterruptedUpdates(settings, {});
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), c.installHasOne ? "saved" : "left");
        EXPECT_EQ(fs::exists(leftover + "/install/runtime/client/auth_token.txt"), c.installHasOne);
        fs::remove_all(leftover);
        writeWholeFile(install + "/runtime/client/auth_token.txt", "saved");
    }
}

// A live attempt's folder is locked; another client's start leaves it be.
TEST_F(UpdateRecoveryTest, RecoveryLeavesARunningAttemptAlone)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    bool checked = false;
    settings.atStep = [&](UpdateStep step) {
        if (step != UpdateStep::RuntimeMoved)
            return;
        recoverInterruptedUpdates(settings, {});
        checked = !fs::exists(install + "/runtime") && beside().size() == 2;
    };
    EXPECT_TRUE(updateInstall(settings, {}));
    EXPECT_TRUE(checked);
    EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
    EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
}

// The updater cut off after it started the new client, whose start is cut
// off in turn before it has marked its try (Ctrl+C to both, a closed
// terminal): nothing has failed, and the next start tries the release.
TEST_F(UpdateRecoveryTest, ReleaseWhoseStartWasCutOffBeforeItsTryIsTriedAgain)
{
    offerVersion("2.0");
    offerSigned(packageWithClient("2.0", "echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 30"));
    ASSERT_TRUE(updateKilledWhere([](UpdateStep step) { return step == UpdateStep::ClientStarted; }));
    ASSERT_TRUE(eventually([&] { return readWholeFile(install + "/pid").find('\n') != std::string::npos; }, 10s));
    pid_t client = std::stoi(readWholeFile(install + "/pid"));
    ASSERT_EQ(::kill(client, SIGINT), 0);
    ASSERT_TRUE(eventually([&] { return ::kill(client, 0) != 0; }, 10s));

    UpdateRecovery again = normalStart();
    EXPECT_FALSE(again.mustEnd);
    EXPECT_EQ(again.trial.part, TrialPart::Ours);
    EXPECT_TRUE(fs::exists(install + "/zorv.cfg"));
    EXPECT_FALSE(remembersRefusal());
    EXPECT_EQ(beside().size(), 2u);
}

// A release whose client can't start at all (so no later start gets as far
// as its own recovery) and a swap back whose renames fail: the updater,
// which saw the failure, tries the swap again and puts the install before
// it back, whose client runs; when every try fails it logs that and leaves
// the trial failed, so a start that can run its recovery goes back.
TEST_F(UpdateRecoveryTest, SwapBackThatFailsIsTriedAgainByTheUpdater)
{
    offerVersion("2.0");
    makeOldClientARecorder();
    const std::string recorder = readWholeFile(install + "/zorv-client");
    struct Case {
        const char* name;
        int failedSwapBacks; // swap backs whose renames `failing` fail (EIO)
        std::set<int> failing;
        bool wentBack;
    };
    // A second rename whose undo fails too leaves the install before the
    // release parked, and nothing under the name the swap starts from.
    const Case cases[] = {{"one rename fails", 1, {1}, true},
                          {"a rename and its undo fail", 1, {1, 2}, true},
                          {"every try fails", 1000, {1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offerSigned(packageWithClient("2.0", "exit 3"));
        settings.folderSwap.withoutExchange = true;
        auto exchanges = std::make_shared<int>(-1);
        settings.folderSwap.beforeRename = [&c, exchanges](int rename) {
            if (rename == 0)
                ++*exchanges;
            return *exchanges == 0 || *exchanges > c.failedSwapBacks || c.failing.count(rename) == 0;
        };
        testing::internal::CaptureStdout();
        EXPECT_TRUE(updateInstall(settings, {"--connect", "zorv://x"}));
        std::string log = testing::internal::GetCapturedStdout();
        settings.folderSwap = {};
        EXPECT_NE(log.find("Update: Could not rename " + install + ": Input/output error"), std::string::npos) << log;
        EXPECT_TRUE(remembersRefusal());
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        if (c.wentBack) {
            EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
            EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
            ASSERT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
            EXPECT_EQ(recordedArguments(install), (std::vector<std::string> {"--updated", "--connect", "zorv://x"}));
            fs::remove(install + "/" + kRecordedArgumentsFile);
            fs::remove(refusedNote());
            continue;
        }
        EXPECT_NE(log.find("could not put back the install before this release"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(install + "/zorv.cfg"));
        EXPECT_TRUE(readReleaseTrial(install).tried);
        EXPECT_TRUE(normalStart().mustEnd);
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
        EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
    }
}

// Going back finds the install before the failed release parked, and the
// name it goes back under taken by a runtime folder that can't be brought
// back: the start logs why and leaves the release on trial, failed, with
// the install before it kept; the failed release never becomes the
// install. Once that is cleared, a start goes back.
TEST_F(UpdateRecoveryTest, GoingBackThatCannotTakeItsNameKeepsTheReleaseFailed)
{
    std::string recorder;
    ASSERT_NO_FATAL_FAILURE(swapInAReleaseThatDiesWithTheUpdaterGone(recorder));
    std::string attempt;
    for (const auto& item : fs::directory_iterator(root.path()))
        if (item.path().filename() != "zorv")
            attempt = item.path().string();
    ASSERT_FALSE(attempt.empty());
    fs::rename(attempt + "/install", attempt + "/install.swap");
    fs::create_directories(attempt + "/install/runtime/client");
    writeWholeFile(attempt + "/install/runtime/client/auth_token.txt", "other");

    testing::internal::CaptureStdout();
    UpdateRecovery refused = normalStart();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(refused.mustEnd);
    EXPECT_NE(log.find("Update: " + attempt + "/install holds a runtime folder; not putting " + attempt
                       + "/install.swap in its place."),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(install + "/zorv.cfg"));
    EXPECT_TRUE(onTrial());
    EXPECT_TRUE(fs::exists(attempt + "/install.swap/zorv-client"));

    fs::remove_all(attempt + "/install");
    EXPECT_TRUE(normalStart().mustEnd);
    EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
    EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
    EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
}

// A folder of this user's named like an attempt but open to others is no
// attempt recovery locks (nor one another process can hold): a failed
// release with nothing to go back to still ends its trial.
TEST_F(UpdateRecoveryTest, FolderOpenToOthersNamedLikeAnAttemptHoldsNoTrialOpen)
{
    std::string error;
    ASSERT_TRUE(startReleaseTrial(install, "2.0", error)) << error;
    writeWholeFile(install + "/" + kReleaseTrialFile, readWholeFile(install + "/" + kReleaseTrialFile) + "tried\n");
    std::string lookalike = fs::path(install).parent_path().string() + "/.zorv.update-abcdef";
    ASSERT_EQ(::mkdir(lookalike.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(lookalike.c_str(), 0755), 0);
    normalStart();
    EXPECT_FALSE(onTrial());
    EXPECT_TRUE(fs::exists(lookalike));
}


// What one failed change is tried against: where an update left the install
// before the run under attack, and what that run is.
enum class Attacked {
    StartAfterTheRuntimeFolderMoved, // an update stopped once it had moved the user's runtime folder
    StartWithTheInstallMissing,      // a swap in three renames stopped with the install's name free
    StartWithTheInstallParked,       // a swap in three renames stopped with the package parked
    StartGoingBack,                  // the release in place died before its frame loop, its updater gone
    UpdaterSwappingBack,             // the updater sees the client it started die
    StartConfirmingTheRelease,       // a release swapped in, whose client reaches its frame loop
    UpdaterSwappingIn,               // the updater swaps in a release whose client reaches its frame loop
};
struct AttackCase {
    const char* name;
    Attacked attacked;
    bool threeRenames; // the file system has no one-step exchange
    bool newInstall;   // the release, not the install before it, runs in the end
};

void PrintTo(const AttackCase& c, std::ostream* out)
{
    *out << c.name;
}

class OneFailedChangeTest : public UpdateFixture, public testing::WithParamInterface<AttackCase> {
protected:
    // Each rename, removal and write the run makes is counted; the one
    // numbered `failing` fails.
    struct Count {
        int failing = -1;
        int seen = 0;
        std::string failed;
    };

    void probe(UpdateSettings& probed, const std::shared_ptr<Count>& count, bool threeRenames)
    {
        probed.beforeChange = [count](const std::string& change) {
            if (count->seen++ != count->failing)
                return true;
            count->failed = change;
            return false;
        };
        probed.folderSwap.withoutExchange = threeRenames;
        probed.folderSwap.beforeRename = [count](int rename) {
            if (count->seen++ != count->failing)
                return true;
            count->failed = "swap rename " + std::to_string(rename);
            return false;
        };
    }

    void prepare(Attacked attacked)
    {
        offerVersion("2.0");
        const std::string good = makeTarGz(recorderInstallEntries("2.0"));
        FolderSwapProbe stopping;
        stopping.withoutExchange = true;
        switch (attacked) {
        case Attacked::StartAfterTheRuntimeFolderMoved:
            offerSigned(good);
            ASSERT_TRUE(updateKilledWhere([](UpdateStep step) { return step == UpdateStep::RuntimeMoved; }));
            break;
        case Attacked::StartWithTheInstallMissing:
        case Attacked::StartWithTheInstallParked:
            offerSigned(good);
            stopping.beforeRename = [attacked](int rename) {
                if (rename == (attacked == Attacked::StartWithTheInstallMissing ? 2 : 1))
                    ::_exit(7);
                return true;
            };
            ASSERT_TRUE(updateKilledWhere([](UpdateStep) { return false; }, stopping));
            break;
        case Attacked::StartGoingBack: {
            std::string previous;
            ASSERT_NO_FATAL_FAILURE(swapInAReleaseThatDiesWithTheUpdaterGone(previous));
            break;
        }
        case Attacked::UpdaterSwappingBack:
            offerSigned(packageWithClient("2.0", "exit 3"));
            break;
        case Attacked::UpdaterSwappingIn:
            offerSigned(good);
            break;
        case Attacked::StartConfirmingTheRelease:
            offerSigned(good);
            ASSERT_TRUE(updateKilledWhere([](UpdateStep step) { return step == UpdateStep::Swapped; }));
            break;
        }
    }

    // A start of the install in place, whose client then reaches its frame
    // loop, unless it is a release that dies before it. True when a client
    // was started in its place.
    bool startAndPlay(const UpdateSettings& used)
    {
        UpdateSettings saved = settings;
        settings = used;
        UpdateRecovery recovery = normalStart();
        if (!recovery.mustEnd && readWholeFile(install + "/zorv-client").find("exit 3") == std::string::npos)
            confirmReleaseStarted(recovery);
        settings = saved;
        return recovery.mustEnd;
    }

    // Every copy of the user's data, wherever it is.
    std::vector<std::string> placesOfTheUsersData() const
    {
        std::vector<std::string> places;
        for (const auto& item : fs::recursive_directory_iterator(root.path()))
            if (item.path().filename() == "auth_token.txt" && readWholeFile(item.path().string()) == "saved")
                places.push_back(item.path().string());
        return places;
    }

    // After each run: the user's data is somewhere, and nothing but it
    // stands where it belongs.
    void expectNothingLost(bool mustEnd)
    {
        EXPECT_FALSE(placesOfTheUsersData().empty());
        if (fs::exists(install + "/runtime")) {
            EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        }
        // A client started in this one's place has recorded its start before
        // anything else moves.
        if (mustEnd) {
            EXPECT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
            fs::remove(install + "/" + kRecordedArgumentsFile);
        }
    }

    void startOver()
    {
        webState.runtimeFolderDescriptor.reset();
        webState.runtimeFolderAway.clear();
        fs::current_path(outside.path());
        for (const auto& item : fs::directory_iterator(root.path()))
            fs::remove_all(item.path());
        ASSERT_NO_FATAL_FAILURE(makeInstall());
        makeOldClientARecorder();
    }
};

// Each rename, removal and write of start-up's recovery, of going back from
// a failed release and of the updater's swap back fails in turn (a failing
// disk, a rename across file systems, an interrupted call), once. The run
// loses nothing of the user's data and puts nothing in its place; the next
// start brings it back into the install, and the one after that ends with
// the install and the data where they belong and nothing left beside them.
TEST_P(OneFailedChangeTest, LosesNothingAndTheNextStartsPutItRight)
{
    const AttackCase& c = GetParam();
    int failing = 0;
    for (;; ++failing) {
        ASSERT_NO_FATAL_FAILURE(startOver());
        ASSERT_NO_FATAL_FAILURE(prepare(c.attacked));
        auto count = std::make_shared<Count>();
        count->failing = failing;
        UpdateSettings attacked = settings;
        probe(attacked, count, c.threeRenames);
        bool updater = c.attacked == Attacked::UpdaterSwappingBack || c.attacked == Attacked::UpdaterSwappingIn;
        bool mustEnd = updater ? updateInstall(attacked, {}) : startAndPlay(attacked);
        if (count->seen <= failing)
            break;
        SCOPED_TRACE("failed: " + count->failed);
        expectNothingLost(mustEnd);

        expectNothingLost(startAndPlay(settings));
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        expectNothingLost(startAndPlay(settings));
        // The release swapped in runs unless the failure kept the swap from
        // being made.
        expectWholeInstall(c.attacked == Attacked::UpdaterSwappingIn ? mustEnd : c.newInstall);
        EXPECT_FALSE(onTrial());
    }
    EXPECT_GT(failing, 0) << "the run made no change to fail";
}

INSTANTIATE_TEST_SUITE_P(
    EachRun, OneFailedChangeTest,
    testing::Values(AttackCase {"StartAfterTheRuntimeFolderMoved", Attacked::StartAfterTheRuntimeFolderMoved, false, false},
                    AttackCase {"StartWithTheInstallMissing", Attacked::StartWithTheInstallMissing, false, false},
                    AttackCase {"StartWithTheInstallParked", Attacked::StartWithTheInstallParked, false, false},
                    AttackCase {"StartGoingBack", Attacked::StartGoingBack, false, false},
                    AttackCase {"StartGoingBackInThreeRenames", Attacked::StartGoingBack, true, false},
                    AttackCase {"UpdaterSwappingBack", Attacked::UpdaterSwappingBack, false, false},
                    AttackCase {"UpdaterSwappingBackInThreeRenames", Attacked::UpdaterSwappingBack, true, false},
                    AttackCase {"StartConfirmingTheRelease", Attacked::StartConfirmingTheRelease, false, true},
                    AttackCase {"UpdaterSwappingIn", Attacked::UpdaterSwappingIn, false, true},
                    AttackCase {"UpdaterSwappingInInThreeRenames", Attacked::UpdaterSwappingIn, true, true}),
    [](const testing::TestParamInfo<AttackCase>& info) { return std::string(info.param.name); });

}
