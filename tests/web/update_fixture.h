#pragma once

#include "platform/release_trial.h"
#include "web/client_update.h"
#include "web/refused_update.h"
#include "web/runtime_environment.h"
#include "web/update_recovery.h"
#include "web/web_state.h"
#include "web_test_support.h"

#include "support/child_process.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/update_package.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline constexpr const char* kPackagePath = "/downloads/ZORV-Linux.tar.gz";
inline constexpr const char* kSignaturePath = "/downloads/ZORV-Linux.tar.gz.sig";
inline constexpr const char* kOldClient = "the old client";
// What a client's start does first when it tries a release (its recovery
// joins the trial); a stand-in that dies after it has failed the release.
inline constexpr const char* kMarksItsTry = "printf 'tried\\n' >> \"$(dirname \"$0\")/release-on-trial.txt\"; ";

// An install folder "zorv" inside a folder of its own (so leftovers beside
// it show), holding a stand-in client, shaders, the update key and the
// user's runtime data, and a website that offers a version and a package.
class UpdateFixture : public WebsiteTest {
protected:
    void SetUp() override
    {
        WebsiteTest::SetUp();
        // A start moves the working directory into the install; what it
        // keeps outside the install stays inside the test's own folders.
        previousDirectory = std::filesystem::current_path();
        temporaryFolders = std::make_unique<ScopedVariable>("TMPDIR", outside.file("tmp").c_str());
        stateFolders = std::make_unique<ScopedVariable>("XDG_STATE_HOME", outside.file("state").c_str());
        std::filesystem::create_directories(outside.file("tmp"));
        install = root.file("zorv");
        ASSERT_NO_FATAL_FAILURE(makeInstall());
        settings.installFolder = install;
        settings.web = website.base();
        settings.version = "1.0.0";
    }

    // The old install alone in its folder, as at the start of each test.
    void makeInstall()
    {
        std::filesystem::create_directories(install + "/shaders");
        std::filesystem::create_directories(install + "/runtime/client");
        writeWholeFile(install + "/zorv-client", kOldClient);
        writeWholeFile(install + "/shaders/vertex.glsl", "old shader");
        writeWholeFile(install + "/runtime/client/auth_token.txt", "saved");
        writeWholeFile(install + "/update-key.pem", key.publicPem);
        // The install's runtime folder is the one the client chose.
        std::string reason;
        ASSERT_TRUE(useRuntimeFolder(install + "/runtime/client", 0, reason)) << reason;
    }

    void TearDown() override
    {
        std::filesystem::current_path(previousDirectory);
        webState.runtimeFolderDescriptor.reset();
        webState.runtimeFolderAway.clear();
        stateFolders.reset();
        temporaryFolders.reset();
        webState.runtimeFolder = kWorkingRuntimeFolder;
        WebsiteTest::TearDown();
    }

    std::string refusedNote() const { return install + "/runtime/client/" + kRefusedUpdateNote; }

    void offerVersion(const std::string& version) { website.setClientVersion(version); }
    void offerPackage(const std::string& archive, const std::string& signature)
    {
        WebAnswer package;
        package.body = archive;
        package.contentType = "application/gzip";
        website.setAnswer("GET", kPackagePath, package);
        package.body = signature;
        website.setAnswer("GET", kSignaturePath, package);
    }
    void offerSignedPackage(const std::vector<ArchiveEntry>& entries)
    {
        std::string archive = makeTarGz(entries);
        offerPackage(archive, signBytes(key, archive));
    }

    // A package like a good one whose client is this shell script.
    std::string packageWithClient(const std::string& version, const std::string& script)
    {
        std::vector<ArchiveEntry> entries = recorderInstallEntries(version);
        entries[0].data = "#!/bin/sh\n" + script + "\n";
        return makeTarGz(entries);
    }
    void offerSigned(const std::string& archive) { offerPackage(archive, signBytes(key, archive)); }

    // The old install's client records how it was started, like a new one.
    void makeOldClientARecorder()
    {
        std::filesystem::remove(install + "/zorv-client");
        std::filesystem::copy_file(ZORV_UPDATE_RECORDER_PATH, install + "/zorv-client");
    }

    std::vector<std::string> beside() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(root.path()))
            names.push_back(item.path().filename().string());
        return names;
    }
    // Version 2.0, whose client dies at start-up, swapped in by an update
    // killed while it waited for that client to start; the install before it
    // (whose client records how it was started: `previousClient`) waits in
    // the attempt's folder.
    void swapInAReleaseThatDiesWithTheUpdaterGone(std::string& previousClient)
    {
        offerVersion("2.0");
        makeOldClientARecorder();
        previousClient = readWholeFile(install + "/zorv-client");
        offerSigned(packageWithClient("2.0", std::string(kMarksItsTry) + "touch \"$(dirname \"$0\")/ran\"; exit 3"));
        ASSERT_TRUE(updateKilledWhere([](UpdateStep step) { return step == UpdateStep::ClientStarted; }));
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(install + "/ran"); }, std::chrono::seconds(10)));
    }

    bool remembersRefusal() const { return std::filesystem::exists(refusedNote()); }
    bool onTrial() const { return std::filesystem::exists(install + "/" + kReleaseTrialFile); }

    // A start of the install's client, in start-up's order: recovery puts
    // right what an update left, the runtime folder is chosen, and the
    // trial of the release in place is settled.
    UpdateRecovery normalStart(const std::vector<std::string>& arguments = {})
    {
        UpdateRecovery recovery = putRightInterruptedUpdates(settings);
        chooseRuntimeFolderInInstall();
        settleReleaseTrial(recovery, arguments);
        return recovery;
    }
    // As start-up does from the install folder: the runtime folder is made
    // there and chosen, unless the user's is away. A start without an
    // install to run from keeps its files outside.
    void chooseRuntimeFolderInInstall()
    {
        std::error_code missing;
        std::filesystem::current_path(install, missing);
        if (missing)
            std::filesystem::current_path(outside.path());
        runtimeFolderLine = chooseRuntimeFolder();
    }

    // Runs the update in a child process that ends at once (as if killed)
    // where `stop` says so; true when it ended there.
    bool updateKilledWhere(const std::function<bool(UpdateStep)>& stop, const FolderSwapProbe& swap = {})
    {
        pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            UpdateSettings stopping = settings;
            stopping.atStep = [&stop](UpdateStep step) {
                if (stop(step))
                    ::_exit(7);
            };
            stopping.folderSwap = swap;
            ::_exit(updateInstall(stopping, {"--token", "t"}) ? 1 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 7;
    }

    // The user's data and a whole install are in place, and nothing is
    // left beside it.
    void expectWholeInstall(bool newInstall)
    {
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
        EXPECT_TRUE(std::filesystem::exists(install + "/shaders/vertex.glsl"));
        EXPECT_TRUE(std::filesystem::exists(install + "/zorv-client"));
        EXPECT_EQ(std::filesystem::exists(install + "/zorv.cfg"), newInstall);
    }

    // The release swapped in stays in place, untried, with the install
    // before it kept beside it: the next start tries it, and once that start
    // has reached its frame loop the release is the install, whole.
    void expectTheNextStartToTryTheRelease()
    {
        EXPECT_EQ(beside().size(), 2u);
        UpdateRecovery recovery = normalStart();
        EXPECT_EQ(recovery.trial.part, TrialPart::Ours);
        confirmReleaseStarted(recovery);
        expectWholeInstall(true);
    }

    // Back to the old install for the next case.
    void restoreOldInstall()
    {
        for (const char* added : {"zorv.cfg", "started-with.txt", "command-line.txt", "assets", "ran",
                                  kReleaseTrialFile})
            std::filesystem::remove_all(install + "/" + added);
        std::filesystem::remove(refusedNote());
        writeWholeFile(install + "/zorv-client", kOldClient);
        writeWholeFile(install + "/update-key.pem", key.publicPem);
    }

    int requestsFor(const std::string& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : website.requests())
            count += request.path == path;
        return count;
    }

    // The old install is in place, with nothing beside it and nothing run.
    void expectInstallUntouched()
    {
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), kOldClient);
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_FALSE(std::filesystem::exists(install + "/" + kRecordedArgumentsFile));
        EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
    }

    SigningKey key = makeSigningKey();
    TempDir root;
    TempDir outside;
    std::unique_ptr<ScopedVariable> temporaryFolders;
    std::unique_ptr<ScopedVariable> stateFolders;
    // What the last normalStart said of its runtime folder.
    std::string runtimeFolderLine;
    std::string install;
    std::filesystem::path previousDirectory;
    UpdateSettings settings;
};
