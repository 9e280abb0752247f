#include "web/client_update.h"

#include "platform/close_request.h"
#include "platform/desktop_integration.h"
#include "web/runtime_environment.h"
#include "web/web_address.h"
#include "web/web_state.h"
#include "web_test_support.h"

#include "support/child_process.h"
#include "support/other_user.h"
#include "support/planted_files.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/update_package.h"
#include "support/window_close.h"

#include <X11/Xatom.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPackagePath = "/downloads/ZORV-Linux.tar.gz";
constexpr const char* kSignaturePath = "/downloads/ZORV-Linux.tar.gz.sig";
constexpr const char* kOldClient = "the old client";
// What a client's start does first when it tries a release (its recovery
// joins the trial); a stand-in that dies after it has failed the release.
constexpr const char* kMarksItsTry = "printf 'tried\\n' >> \"$(dirname \"$0\")/release-on-trial.txt\"; ";

// An install folder "zorv" inside a folder of its own (so leftovers beside
// it show), holding a stand-in client, shaders, the update key and the
// user's runtime data, and a website that offers a version and a package.
class ClientUpdateTest : public WebsiteTest {
protected:
    void SetUp() override
    {
        WebsiteTest::SetUp();
        // An update moves the working directory into the new install.
        previousDirectory = fs::current_path();
        install = root.file("zorv");
        fs::create_directories(install + "/shaders");
        fs::create_directories(install + "/runtime/client");
        writeWholeFile(install + "/zorv-client", kOldClient);
        writeWholeFile(install + "/shaders/vertex.glsl", "old shader");
        writeWholeFile(install + "/runtime/client/auth_token.txt", "saved");
        writeWholeFile(install + "/update-key.pem", key.publicPem);
        // The install's runtime folder is the one the client chose.
        std::string reason;
        ASSERT_TRUE(useRuntimeFolder(install + "/runtime/client", 0, reason)) << reason;
        settings.installFolder = install;
        settings.web = website.base();
        settings.version = "1.0.0";
    }

    void TearDown() override
    {
        fs::current_path(previousDirectory);
        webState.runtimeFolderDescriptor.reset();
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
        fs::remove(install + "/zorv-client");
        fs::copy_file(ZORV_UPDATE_RECORDER_PATH, install + "/zorv-client");
    }

    std::vector<std::string> beside() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(root.path()))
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
        ASSERT_TRUE(eventually([&] { return fs::exists(install + "/ran"); }, 10s));
    }

    bool remembersRefusal() const { return fs::exists(refusedNote()); }
    bool onTrial() const { return fs::exists(install + "/" + kReleaseTrialFile); }

    // A start of the install's client: start-up makes the runtime folders,
    // then puts right what an update left.
    UpdateRecovery normalStart(const std::vector<std::string>& arguments = {})
    {
        fs::create_directories(install + "/runtime/client");
        return recoverInterruptedUpdates(settings, arguments);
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
        EXPECT_TRUE(fs::exists(install + "/shaders/vertex.glsl"));
        EXPECT_TRUE(fs::exists(install + "/zorv-client"));
        EXPECT_EQ(fs::exists(install + "/zorv.cfg"), newInstall);
    }

    // Back to the old install for the next case.
    void restoreOldInstall()
    {
        for (const char* added : {"zorv.cfg", "started-with.txt", "command-line.txt", "assets", "ran",
                                  kReleaseTrialFile})
            fs::remove_all(install + "/" + added);
        fs::remove(refusedNote());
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
        EXPECT_FALSE(fs::exists(install + "/" + kRecordedArgumentsFile));
        EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
    }

    SigningKey key = makeSigningKey();
    TempDir root;
    std::string install;
    fs::path previousDirectory;
    UpdateSettings settings;
};

TEST_F(ClientUpdateTest, NoRequestWhenStartedByAnUpdateOrWithoutConfiguration)
{
    offerVersion("2.0");
    const std::vector<std::string> updatedArguments[] = {{"--updated"}, {"--connect", "zorv://x", "--updated"}};
    for (const auto& arguments : updatedArguments)
        EXPECT_FALSE(updateInstall(settings, arguments));

    UpdateSettings noWeb = settings;
    noWeb.web.clear();
    UpdateSettings noVersion = settings;
    noVersion.version.clear();
    EXPECT_FALSE(updateInstall(noWeb, {}));
    EXPECT_FALSE(updateInstall(noVersion, {}));
    EXPECT_TRUE(website.requests().empty());
    expectInstallUntouched();
}

TEST_F(ClientUpdateTest, NoDownloadForTheSameVersionOrAnUnusableOne)
{
    const char* answers[] = {"1.0.0", "", "1.0 beta", "../../etc", "2.0?x=1", "2.0&v=3", "a/b",
                             "1234567890123456789012345678901234567890123456789012345678901234X"};
    for (const char* version : answers) {
        offerVersion(version);
        EXPECT_FALSE(updateInstall(settings, {})) << version;
    }
    answer("GET", "/api/client/version", "not json");
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor("/api/client/version"), 9);
    EXPECT_EQ(requestsFor(kPackagePath), 0);
    expectInstallUntouched();
}

TEST_F(ClientUpdateTest, NoCheckWithoutAKeyOrOverPlainHttpToAnotherMachine)
{
    offerVersion("2.0");
    fs::remove(install + "/update-key.pem");
    EXPECT_FALSE(updateInstall(settings, {}));
    writeWholeFile(install + "/update-key.pem", key.publicPem);
    UpdateSettings remote = settings;
    remote.web = "http://192.0.2.1:1";
    EXPECT_FALSE(updateInstall(remote, {}));
    EXPECT_TRUE(website.requests().empty());
}

TEST(UpdateWebsite, HttpsOrLoopbackHttpOnly)
{
    struct Case {
        const char* web;
        bool usable;
    };
    const Case cases[] = {
        {"https://zorv.com", true},       {"http://127.0.0.1:8088", true}, {"http://localhost", true},
        {"http://[::1]:80", true},        {"http://127.9.8.7", true},      {"http://zorv.com", false},
        {"http://127.0.0.1.evil.com", false}, {"http://localhost.evil.com", false},
        {"http://user@127.0.0.1", false}, {"https://a@zorv.com", false},   {"ftp://zorv.com", false},
        {"https://", false},              {"HTTP://127.0.0.1", false},     {"http://128.0.0.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTrustedWebsite(c.web), c.usable) << c.web;
}

TEST_F(ClientUpdateTest, GoodPackageIsSwappedInAndTheNewClientStartedWithEachArgument)
{
    // An older version offered by the website still counts as an update.
    for (const char* version : {"2.0", "0.9"}) {
        SCOPED_TRACE(version);
        offerVersion(version);
        offerSignedPackage(recorderInstallEntries(version));
        website.clearRequests();
        const std::vector<std::string> arguments {"--connect", "zorv://join?ticket=one-time-ticket&web=http://x",
                                                  "--web", "\" --token stolen", "--token", "secret-token"};
        // The new client has reported by the time the update returns.
        ASSERT_TRUE(updateInstall(settings, arguments));

        std::vector<std::string> expected {"--updated"};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(recordedArguments(install), expected);
        // Its command line, which anyone on the machine may read, holds none
        // of them.
        EXPECT_EQ(readWholeFile(install + "/command-line.txt"), install + "/zorv-client\n--updated\n");
        EXPECT_EQ(readWholeFile(install + "/zorv.cfg"), "version=" + std::string(version) + "\n");
        // The user's data moved over; the previous install is gone.
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
        EXPECT_FALSE(onTrial());
        EXPECT_EQ(website.requests().at(1).target, std::string(kPackagePath) + "?v=" + version);
        EXPECT_EQ(website.requests().at(2).target, std::string(kSignaturePath) + "?v=" + version);

        // The next round updates the new install again.
        fs::remove(install + "/" + kRecordedArgumentsFile);
        fs::remove(install + "/command-line.txt");
        writeWholeFile(install + "/update-key.pem", key.publicPem);
    }
}

// The environment's token reaches the new client the way it came to this
// one, in its environment, apart from the arguments: a command line ending
// in an option that wants a value does not take it there either.
TEST_F(ClientUpdateTest, EnvironmentsTokenReachesTheNewClientInItsEnvironment)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    webState.environmentToken = "env-T0k3n";
    ASSERT_TRUE(updateInstall(settings, {"--connect", "--server"}));
    EXPECT_EQ(recordedArguments(install), (std::vector<std::string> {"--updated", "--connect", "--server"}));
    EXPECT_EQ(readWholeFile(install + "/environment-token.txt"), "env-T0k3n\n");
    EXPECT_EQ(readWholeFile(install + "/command-line.txt").find("env-T0k3n"), std::string::npos);
    webState.environmentToken.clear();
}

TEST_F(ClientUpdateTest, RefusedPackagesLeaveTheInstallAsItWas)
{
    offerVersion("2.0");
    std::vector<ArchiveEntry> good = recorderInstallEntries("2.0");
    std::string goodArchive = makeTarGz(good);
    auto withEntry = [&](ArchiveEntry extra) {
        std::vector<ArchiveEntry> entries = good;
        entries.push_back(extra);
        return makeTarGz(entries);
    };
    struct Case {
        const char* name;
        std::string archive;
        std::string signature; // "" signs the archive with the install's key
    };
    std::string errorPage = "<html><body>" + std::string(3000, 'x') + "</body></html>";
    std::vector<Case> cases {
        {"error page", errorPage, errorPage},
        {"signed by another key", goodArchive, signBytes(makeSigningKey(), goodArchive)},
        {"signature missing", goodArchive, "<html>404</html>"},
        {"signature of other bytes", goodArchive, signBytes(key, goodArchive + "x")},
        {"dot-dot path", withEntry({"../escaped.txt", ArchiveEntry::File, "out"}), ""},
        {"nested dot-dot", withEntry({"assets/../../escaped.txt", ArchiveEntry::File, "out"}), ""},
        {"absolute path", withEntry({root.file("escaped.txt"), ArchiveEntry::File, "out"}), ""},
        {"link out", withEntry({"assets/out", ArchiveEntry::Symlink, "../../escaped.txt"}), ""},
        {"absolute link", withEntry({"out", ArchiveEntry::Symlink, root.file("escaped.txt")}), ""},
        {"hard link out", withEntry({"out", ArchiveEntry::Hardlink, "../zorv/zorv-client"}), ""},
        {"no client", makeTarGz({good[1], good[2], good[5]}), ""},
        {"not an archive", std::string(2 << 20, 'M'), ""},
    };
    // Two links, each harmless by its own text: through "up" the second
    // leads out of the install.
    std::vector<ArchiveEntry> chain = good;
    chain.push_back({"sub", ArchiveEntry::Folder, "", 0755});
    chain.push_back({"sub/up", ArchiveEntry::Symlink, ".."});
    chain.push_back({"sub/out", ArchiveEntry::Symlink, "up/sub/up/../../../../escaped.txt"});
    cases.push_back({"link chain", makeTarGz(chain), ""});
    // A package must never bring a runtime folder to be swapped in over the
    // user's.
    cases.push_back({"runtime folder", withEntry({"runtime/client/auth_token.txt", ArchiveEntry::File, "theirs"}), ""});
    cases.push_back({"runtime as ./", withEntry({"./runtime", ArchiveEntry::Folder, "", 0755}), ""});
    cases.push_back({"runtime link", withEntry({"runtime", ArchiveEntry::Symlink, "assets"}), ""});
    // Nor the release's trial file, which the update writes into the package
    // it unpacked: in any form it would stop the update at every start.
    cases.push_back({"trial file as a folder", withEntry({kReleaseTrialFile, ArchiveEntry::Folder, "", 0755}), ""});
    cases.push_back({"trial file as a file", withEntry({kReleaseTrialFile, ArchiveEntry::File, "2.0\ntried\n"}), ""});
    cases.push_back({"trial file as a link", withEntry({kReleaseTrialFile, ArchiveEntry::Symlink, "zorv.cfg"}), ""});
    cases.push_back({"trial file inside a folder of it",
                     withEntry({std::string("./") + kReleaseTrialFile + "/x", ArchiveEntry::File, "x"}), ""});
    cases.push_back({"trial file's temporary name",
                     withEntry({std::string(kReleaseTrialFile) + ".tmp-1-2", ArchiveEntry::Folder, "", 0755}), ""});
    // A link that stays inside, then a file written through it.
    std::vector<ArchiveEntry> through = good;
    through.push_back({"inside", ArchiveEntry::Symlink, "assets"});
    through.push_back({"inside/escaped.txt", ArchiveEntry::File, "out"});
    cases.push_back({"write through a link", makeTarGz(through), ""});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offerPackage(c.archive, c.signature.empty() ? signBytes(key, c.archive) : c.signature);
        EXPECT_FALSE(updateInstall(settings, {"--connect"}));
        expectInstallUntouched();
        EXPECT_FALSE(fs::exists(root.file("escaped.txt")));
        // The version is not fetched again for a while.
        EXPECT_TRUE(remembersRefusal());
        int fetched = requestsFor(kPackagePath);
        EXPECT_FALSE(updateInstall(settings, {"--connect"}));
        EXPECT_EQ(requestsFor(kPackagePath), fetched);
        fs::remove(refusedNote());
    }
}

TEST_F(ClientUpdateTest, BodyPastTheSizeCapIsRefused)
{
    offerVersion("2.0");
    std::vector<ArchiveEntry> entries = recorderInstallEntries("2.0");
    entries.push_back(entries.back());
    entries.back().path = "assets/more.bin";
    std::string archive = makeTarGz(entries);
    offerPackage(archive, signBytes(key, archive));
    settings.maxPackageBytes = archive.size() - 1;
    EXPECT_FALSE(updateInstall(settings, {}));
    expectInstallUntouched();
    EXPECT_TRUE(remembersRefusal());
    settings.maxPackageBytes = archive.size();
    fs::remove(refusedNote());
    EXPECT_TRUE(updateInstall(settings, {}));
}

TEST_F(ClientUpdateTest, UnpackedSizeAndEntryCapsRefuseThePackage)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    UpdateSettings fewBytes = settings;
    fewBytes.maxUnpackedBytes = 1024 * 1024; // less than the padding alone
    UpdateSettings fewEntries = settings;
    fewEntries.maxPackageEntries = 5; // one less than the package holds
    for (const UpdateSettings& capped : {fewBytes, fewEntries}) {
        EXPECT_FALSE(updateInstall(capped, {}));
        expectInstallUntouched();
        fs::remove(refusedNote());
    }
    EXPECT_TRUE(updateInstall(settings, {}));
}

namespace {

// A note that holds `version` back from now on.
std::string freshNote(const std::string& version)
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return version + " " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()) + "\n";
}

}

// The note that holds a refused version back is read only from the runtime
// folder the client chose. A note in an install's runtime folder that other
// users may write to (which the client refused for the user's own) holds
// nothing back, and the next note goes to the user's own folder.
TEST_F(ClientUpdateTest, RefusedNoteInARuntimeFolderTheClientRefusedHoldsNothingBack)
{
    offerVersion("2.0");
    std::string archive = makeTarGz(recorderInstallEntries("2.0"));
    offerPackage(archive, signBytes(makeSigningKey(), archive));
    writeWholeFile(refusedNote(), freshNote("2.0"));
    fs::permissions(install + "/runtime/client", fs::perms::all);
    ScopedVariable stateHome("XDG_STATE_HOME", root.file("state").c_str());
    ScopedWorkingDirectory inInstall(install);
    ASSERT_NE(chooseRuntimeFolder(), "");
    ASSERT_EQ(webState.runtimeFolder, root.file("state/zorv/client"));

    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 1);
    EXPECT_EQ(readWholeFile(root.file("state/zorv/client/") + kRefusedUpdateNote).rfind("2.0 ", 0), 0u);
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 1);
    fs::permissions(install + "/runtime/client", fs::perms::owner_all);
}

// A note planted in the runtime folder, whatever it is, is refused at once:
// the check goes on as if there were none (the note's own text, behind a
// link or at the start of a huge file, holds nothing back), and the next
// refusal replaces it with a plain note.
TEST_F(ClientUpdateTest, PlantedRefusedNotesAreRefusedAtOnce)
{
    offerVersion("2.0");
    std::string archive = makeTarGz(recorderInstallEntries("2.0"));
    offerPackage(archive, signBytes(makeSigningKey(), archive));
    int fetched = 0;
    for (const PlantedKind& planted : plantedKinds()) {
        SCOPED_TRACE(planted.name);
        plant(planted.kind, refusedNote(), freshNote("2.0"));
        EXPECT_FALSE(updateInstall(settings, {}));
        EXPECT_EQ(requestsFor(kPackagePath), ++fetched);
        if (planted.kind != Planted::Folder) {
            EXPECT_EQ(readWholeFile(refusedNote()).rfind("2.0 ", 0), 0u);
        }
        for (const char* beside : {"", ".fifo", ".target"})
            fs::remove_all(refusedNote() + beside);
    }
    expectInstallUntouched();
}

// A hostile website offering a large package with a bad signature costs one
// download, not one at every start.
TEST_F(ClientUpdateTest, RefusedVersionIsNotFetchedAgainForADay)
{
    offerVersion("2.0");
    std::string archive = makeTarGz(recorderInstallEntries("2.0"));
    offerPackage(archive, signBytes(makeSigningKey(), archive));
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 1);
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 1);
    expectInstallUntouched();

    // Another version is fetched; so is the same one a day later.
    offerVersion("2.1");
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 2);
    auto dayAgo = std::chrono::system_clock::now() - kRefusedVersionPause - 1min;
    writeWholeFile(refusedNote(),
                   "2.1 " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(dayAgo.time_since_epoch()).count()));
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 3);

    // A download cut short is the website's trouble, not the package's.
    fs::remove(refusedNote());
    WebAnswer broken;
    broken.dropConnection = true;
    website.setAnswer("GET", kPackagePath, broken);
    EXPECT_FALSE(updateInstall(settings, {}));
    EXPECT_FALSE(remembersRefusal());
}

// The version check runs before any window: a website that takes the
// connection and never answers holds the start only for a short while.
TEST_F(ClientUpdateTest, SilentWebsiteHoldsTheWindowlessCheckBriefly)
{
    EXPECT_EQ(kVersionCheckLimits.total, std::chrono::seconds(5));
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The kernel completes the handshake; nothing ever reads or writes.
    settings.web = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    EXPECT_FALSE(updateInstall(settings, {}));
    ::close(listener);
    expectInstallUntouched();
}

TEST_F(ClientUpdateTest, UnwritableInstallFolderSkipsWithoutDownloading)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    // The check runs in a child process that can't write the install: as an
    // ordinary user when the tests run as root (root may write anything).
    ::chmod(root.path().c_str(), 0755);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        } else {
            ::chmod(install.c_str(), 0555);
        }
        ::_exit(updateInstall(settings, {}) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(install.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(requestsFor("/api/client/version"), 1);
    EXPECT_EQ(requestsFor(kPackagePath), 0);
    expectInstallUntouched();
}

TEST_F(ClientUpdateTest, CloseRequestCancelsAStuckDownload)
{
    offerVersion("2.0");
    WebAnswer stuck;
    stuck.delayMs = 4000;
    website.setAnswer("GET", kPackagePath, stuck);
    std::thread closer([] {
        std::this_thread::sleep_for(300ms);
        requestClose();
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(updateInstall(settings, {}));
    auto waited = std::chrono::steady_clock::now() - started;
    closer.join();
    clearCloseRequest();
    EXPECT_LT(waited, 3000ms) << "the download was not cancelled";
    expectInstallUntouched();
}

TEST_F(ClientUpdateTest, ClosingTheSplashCancelsTheDownload)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "no display";
    offerVersion("2.0");
    WebAnswer stuck;
    stuck.delayMs = 4000;
    website.setAnswer("GET", kPackagePath, stuck);
    std::thread closer([display] {
        Window splash = 0;
        // Other tests' clients may show their splash at the same time.
        eventually([&] { return (splash = findProcessWindow(display, ::getpid(), "ZORV")) != 0; }, 3s);
        if (splash)
            sendWindowClose(display, splash);
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(updateInstall(settings, {}));
    auto waited = std::chrono::steady_clock::now() - started;
    closer.join();
    XCloseDisplay(display);
    EXPECT_LT(waited, 3000ms) << "the download was not cancelled";
    expectInstallUntouched();
}

// Stopped at each marked point as if killed there, then a normal start: the
// user's runtime folder is in the install and nothing of the attempt is
// left beside it once a client of the install in place has started.
TEST_F(ClientUpdateTest, InterruptedUpdateIsPutRightAtTheNextStart)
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

// A file system without a two-folder exchange (network and some removable
// ones): the swap parks a folder and takes three renames. Each of them, and
// each that undoes a failure, fails or is cut off by a kill; after a normal
// start the install is whole and the user's data in it.
TEST_F(ClientUpdateTest, SwapWithoutAnExchangeLosesNothingAtAnyRename)
{
    offerVersion("2.0");
    const std::string good = makeTarGz(recorderInstallEntries("2.0"));
    const std::string failing = packageWithClient("2.0", "exit 3");
    struct Case {
        const char* name;
        const std::string* archive;
        int exchange;          // 0: the swap in, 1: the swap back of a failed release
        std::set<int> failing; // renames that fail
        int killedAt;          // the rename whose turn ends the process, or -1
    };
    const Case cases[] = {
        {"killed at rename 0", &good, 0, {}, 0},
        {"killed at rename 1", &good, 0, {}, 1},
        {"killed at rename 2 (install missing)", &good, 0, {}, 2},
        {"rename 0 fails", &good, 0, {0}, -1},
        {"rename 1 fails", &good, 0, {1}, -1},
        {"rename 1 and its undo fail", &good, 0, {1, 2}, -1},
        {"rename 1 fails, killed undoing", &good, 0, {1}, 2},
        {"rename 2 fails", &good, 0, {2}, -1},
        {"rename 2 and the first undo fail", &good, 0, {2, 3}, -1},
        {"rename 2 and the second undo fail", &good, 0, {2, 4}, -1},
        {"rename 2 fails, killed undoing", &good, 0, {2}, 3},
        {"rename 2 fails, killed at the last undo", &good, 0, {2}, 4},
        {"swap back killed at rename 0", &failing, 1, {}, 0},
        {"swap back killed at rename 1", &failing, 1, {}, 1},
        {"swap back killed at rename 2", &failing, 1, {}, 2},
        {"swap back fails at rename 2", &failing, 1, {2, 3}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offerSigned(*c.archive);
        FolderSwapProbe swap;
        swap.withoutExchange = true;
        auto exchanges = std::make_shared<int>(-1);
        swap.beforeRename = [&c, exchanges](int rename) {
            if (rename == 0)
                ++*exchanges;
            if (*exchanges != c.exchange)
                return true;
            if (rename == c.killedAt)
                ::_exit(7);
            return c.failing.count(rename) == 0;
        };
        bool killed = updateKilledWhere([](UpdateStep) { return false; }, swap);
        EXPECT_EQ(killed, c.killedAt >= 0);
        // Whatever is left, the runtime folder is somewhere: never lost.
        UpdateRecovery recovery = normalStart();
        confirmReleaseStarted(recovery);
        expectWholeInstall(false);
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), kOldClient);
        restoreOldInstall();
    }
}

// A release that ends with a failure before its frame loop while the updater
// that started it has been killed, or one whose first start after a cut-off
// update dies: a later start puts back the install that ran before it, starts
// that install's client in its place, and the release is not fetched again
// for a day.
TEST_F(ClientUpdateTest, ReleaseThatDiesAtStartWithTheUpdaterGoneGivesWayToThePreviousInstall)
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

// Beside an install in a folder others can create entries in (a sticky
// shared folder, one its group can write, another user's), a file system
// without a one-step exchange would leave the install's name free between
// two renames, for anyone to take with a client of their own that the
// player's desktop entry then runs. Another user waits for that moment: the
// install is kept, the log says why, and nothing is downloaded.
TEST_F(ClientUpdateTest, SharedFolderWithoutAOneStepExchangeKeepsTheInstall)
{
    std::string unavailable = otherUserUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    settings.folderSwap.withoutExchange = true;
    settings.folderSwap.beforeRename = [&](int rename) {
        if (rename == 2)
            waitForOtherUser(startAsOtherUser([&] {
                std::FILE* theirs = ::mkdir(install.c_str(), 0755) == 0
                    ? std::fopen((install + "/zorv-client").c_str(), "w")
                    : nullptr;
                return theirs && std::fputs("#!/bin/sh\n# theirs\n", theirs) >= 0 && std::fclose(theirs) == 0 ? 0 : 1;
            }));
        return true;
    };
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        const char* refusal;
    };
    const Case cases[] = {
        {"sticky folder anyone can write", 01777, 0, " can be written by other users."},
        {"folder its group can write", 0770, 0, " can be written by other users."},
        {"another user's folder", 0755, 65534, " belongs to another user."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(root.path().c_str(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(root.path().c_str(), c.mode), 0);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(updateInstall(settings, {}));
        std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("ZORV 2.0 is available, but this install is kept as it is: " + root.path() + c.refusal),
                  std::string::npos)
            << log;
        expectInstallUntouched();
        EXPECT_EQ(requestsFor(kPackagePath), 0);
    }

    // In a folder only the player and root can change, the three renames
    // still update the install, and nobody else gets in between.
    ASSERT_EQ(::chown(root.path().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    EXPECT_TRUE(updateInstall(settings, {}));
    EXPECT_EQ(readWholeFile(install + "/zorv.cfg"), "version=2.0\n");
    struct stat owner {};
    ASSERT_EQ(::lstat((install + "/zorv-client").c_str(), &owner), 0);
    EXPECT_EQ(owner.st_uid, 0u);
    ::chmod(root.path().c_str(), 0700);
}

// Going back from a failed release can fail too (a rename refused): the
// install before it and the user's data stay, and the next start goes back.
TEST_F(ClientUpdateTest, GoingBackThatFailsIsTriedAgainAtTheNextStart)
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
TEST_F(ClientUpdateTest, CloseRequestWhileGoingBackStartsNoClient)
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
TEST_F(ClientUpdateTest, GoingBackCutOffStillRemembersTheFailedRelease)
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
TEST_F(ClientUpdateTest, InstallNameTakenByAnotherUserGetsNothingOfTheUsers)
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
TEST_F(ClientUpdateTest, PreviousInstallStaysWhileTheReleaseIsTried)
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
TEST_F(ClientUpdateTest, LeavingATrialTakesBackOnlyTheTryThisProcessHolds)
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

// A disk that fills up while the package is unpacked (here the file size
// limit of the process, which fails the writes the same way) leaves the
// install as it was, and the release is fetched again at the next start.
TEST_F(ClientUpdateTest, WriteFailureWhileUnpackingIsNotThePackagesFault)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UpdateSettings limited = settings;
        limited.atStep = [](UpdateStep step) {
            if (step != UpdateStep::Downloaded)
                return;
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit small {256 * 1024, 256 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &small);
        };
        ::_exit(updateInstall(limited, {}) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectInstallUntouched();
    EXPECT_FALSE(remembersRefusal());
    EXPECT_TRUE(updateInstall(settings, {}));
    EXPECT_EQ(requestsFor(kPackagePath), 2);
}

// Where an interrupted attempt left the runtime folder: in its unpacked
// package, or (an older layout) in the attempt's folder itself. A runtime
// folder the install already holds is never replaced, and the leftover that
// holds the other one is kept rather than deleted.
TEST_F(ClientUpdateTest, RecoveryBringsTheRuntimeFolderBackOrKeepsIt)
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
TEST_F(ClientUpdateTest, RecoveryLeavesARunningAttemptAlone)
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

// A close request up to the swap leaves the old install; after it the new
// one stays in place, on trial, but nothing is started; the next start tries
// it, and the install before it goes once that start has reached its frame
// loop.
TEST_F(ClientUpdateTest, CloseRequestDuringUnpackOrSwapStartsNothing)
{
    offerVersion("2.0");
    struct Case {
        UpdateStep step;
        bool swapped;
    };
    const Case cases[] = {{UpdateStep::Downloaded, false},
                          {UpdateStep::Unpacked, false},
                          {UpdateStep::RuntimeMoved, true},
                          {UpdateStep::Swapped, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        offerSignedPackage(recorderInstallEntries("2.0"));
        settings.atStep = [&c](UpdateStep step) {
            if (step == c.step)
                requestClose();
        };
        EXPECT_EQ(updateInstall(settings, {}), c.swapped);
        clearCloseRequest();
        settings.atStep = nullptr;
        EXPECT_FALSE(remembersRefusal());
        EXPECT_EQ(fs::exists(install + "/zorv.cfg"), c.swapped);
        EXPECT_EQ(onTrial(), c.swapped);
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(beside().size(), c.swapped ? 2u : 1u);
        // Nothing ran.
        EXPECT_FALSE(fs::exists(install + "/" + kRecordedArgumentsFile));
        if (c.swapped) {
            UpdateRecovery recovery = normalStart();
            EXPECT_EQ(recovery.trial.part, TrialPart::Ours);
            EXPECT_EQ(beside().size(), 2u);
            confirmReleaseStarted(recovery);
            expectWholeInstall(true);
            restoreOldInstall();
        }
    }
}

// A release whose client fails before it has started, or ends without a
// word on how its start went (an exit status, 0 too, says nothing of it),
// leaves the previous install in place, started with the same arguments,
// and is not fetched again for a day; one ended by a close request
// (SIGTERM, Ctrl+C's SIGINT, a closed terminal's SIGHUP) before it could
// take it as one stays in place, with the install before it kept until a
// start of the release has reached its frame loop.
TEST_F(ClientUpdateTest, NewClientThatFailsToStartGivesWayToThePreviousOne)
{
    offerVersion("2.0");
    makeOldClientARecorder();
    const std::string recorder = readWholeFile(install + "/zorv-client");
    struct Case {
        const char* script;
        bool kept;
    };
    const Case cases[] = {{"exit 3", false},        {"exit 0", false},       {"kill -KILL $$", false},
                          {"kill -SEGV $$", false}, {"kill -TERM $$", true}, {"kill -INT $$", true},
                          {"kill -HUP $$", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string archive = packageWithClient("2.0", c.script);
        offerSigned(archive);
        ASSERT_TRUE(updateInstall(settings, {"--connect", "zorv://join?ticket=t"}));
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(fs::exists(install + "/zorv.cfg"), c.kept);
        EXPECT_EQ(remembersRefusal(), !c.kept);
        if (c.kept) {
            EXPECT_FALSE(fs::exists(install + "/" + kRecordedArgumentsFile));
            EXPECT_EQ(beside().size(), 2u);
            // Closing is no failure: the next start tries the release.
            UpdateRecovery recovery = normalStart();
            EXPECT_EQ(recovery.trial.part, TrialPart::Ours);
            confirmReleaseStarted(recovery);
            expectWholeInstall(true);
            restoreOldInstall();
            makeOldClientARecorder();
            continue;
        }
        EXPECT_EQ(beside(), std::vector<std::string> {"zorv"});
        EXPECT_EQ(readWholeFile(install + "/zorv-client"), recorder);
        ASSERT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
        EXPECT_EQ(recordedArguments(install),
                  (std::vector<std::string> {"--updated", "--connect", "zorv://join?ticket=t"}));
        fs::remove(install + "/" + kRecordedArgumentsFile);
        fs::remove(refusedNote());
    }
}

// The updater cut off after it started the new client, whose start is cut
// off in turn before it has marked its try (Ctrl+C to both, a closed
// terminal): nothing has failed, and the next start tries the release.
TEST_F(ClientUpdateTest, ReleaseWhoseStartWasCutOffBeforeItsTryIsTriedAgain)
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
TEST_F(ClientUpdateTest, SwapBackThatFailsIsTriedAgainByTheUpdater)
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
TEST_F(ClientUpdateTest, GoingBackThatCannotTakeItsNameKeepsTheReleaseFailed)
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

// The note that holds a release back says why, and the check says it: a
// release whose client ended before it had started is not logged as one that
// failed its checks. A note without a reason (an older one) still holds the
// release back as failed checks.
TEST_F(ClientUpdateTest, RefusedReleaseIsLoggedWithItsReason)
{
    offerVersion("2.0");
    makeOldClientARecorder();
    offerSigned(packageWithClient("2.0", "exit 3"));
    ASSERT_TRUE(updateInstall(settings, {}));
    struct Case {
        std::string note;
        const char* logged;
    };
    const Case cases[] = {
        {readWholeFile(refusedNote()), "Update check: ZORV 2.0 ended before it had started when last tried; "
                                       "it is not fetched again yet.\n"},
        {freshNote("2.0"), "Update check: ZORV 2.0 failed its checks lately; it is not fetched again yet.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        writeWholeFile(refusedNote(), c.note);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(updateInstall(settings, {}));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, c.logged);
    }
    EXPECT_EQ(requestsFor(kPackagePath), 1);
}

TEST(SplashTexts, FirstSetLocaleVariablePicksVietnamese)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        bool vietnamese;
    };
    const Case cases[] = {
        {"vi_VN.UTF-8", nullptr, nullptr, true},
        {"vi_VN.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true},
        {nullptr, "en_GB.UTF-8", "vi_VN.UTF-8", false},
        {"", nullptr, "vi_VN.UTF-8", true},
        {nullptr, nullptr, "vi", true},
        {nullptr, nullptr, "C.UTF-8", false},
        {nullptr, nullptr, nullptr, false},
    };
    std::map<std::string, std::string> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name))
            saved[name] = value;
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        };
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        SplashTexts texts = splashTextsFor(userMessagesLocale());
        EXPECT_STREQ(texts.title, c.vietnamese ? "Đang cập nhật ZORV..." : "Updating ZORV...");
        EXPECT_STREQ(texts.subtitle, c.vietnamese ? "Đang tải bản mới nhất." : "Downloading the latest version.");
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (saved.count(name))
            ::setenv(name, saved[name].c_str(), 1);
        else
            ::unsetenv(name);
    }
}

TEST(BuildConfig, InstallNamesTheBuildsWebsiteAndVersion)
{
    webState.configWeb.clear();
    webState.configVersion.clear();
    readConfigFile(ZORV_BINARY_DIR "/zorv.cfg");
    EXPECT_EQ(webState.configWeb, kDefaultWebBase);
    EXPECT_TRUE(usableVersionText(webState.configVersion)) << webState.configVersion;
    webState.configWeb.clear();
    webState.configVersion.clear();
}

}

// A folder of this user's named like an attempt but open to others is no
// attempt recovery locks (nor one another process can hold): a failed
// release with nothing to go back to still ends its trial.
TEST_F(ClientUpdateTest, FolderOpenToOthersNamedLikeAnAttemptHoldsNoTrialOpen)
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
