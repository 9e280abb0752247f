#include "web/client_update.h"

#include "platform/close_request.h"
#include "platform/desktop_integration.h"
#include "web/refused_update.h"
#include "web/runtime_environment.h"
#include "web/web_address.h"
#include "web/web_state.h"
#include "update_fixture.h"
#include "web_test_support.h"

#include "support/child_process.h"
#include "support/mount_namespace.h"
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
#include <functional>
#include <iostream>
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

class ClientUpdateTest : public UpdateFixture {};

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

// While the player's files wait in an update's folder, the refusals among
// them can't be read: the start checks for no update, and says why.
TEST_F(ClientUpdateTest, NoCheckWhileTheRuntimeFolderIsAway)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    webState.configWeb = website.base();
    webState.configVersion = "1.0.0";
    UpdateRecovery recovery;
    recovery.settings = settings;
    char program[] = "zorv-client";
    char* argv[] = {program, nullptr};
    webState.runtimeFolderAway = root.file(".zorv.update-Ab12Cd/install/runtime");
    std::string cannotRunHere;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(startClientUpdate(recovery, 1, argv, cannotRunHere));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "Update check skipped: the client's own files are still in " + webState.runtimeFolderAway + ".\n");
    EXPECT_TRUE(website.requests().empty());
    webState.runtimeFolderAway.clear();
    EXPECT_TRUE(startClientUpdate(recovery, 1, argv, cannotRunHere));
    webState.configWeb.clear();
    webState.configVersion.clear();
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

// A package that never comes: without the cancel the update would wait far
// longer than kCancelBound for it.
constexpr int kStuckPackageMs = 20000;
// A cancelled download ends within a tenth of a second; the bound leaves
// room for a loaded machine.
constexpr auto kCancelBound = 3000ms;

TEST_F(ClientUpdateTest, CloseRequestCancelsAStuckDownload)
{
    offerVersion("2.0");
    WebAnswer stuck;
    stuck.delayMs = kStuckPackageMs;
    website.setAnswer("GET", kPackagePath, stuck);
    // Asked once the download waits for the website, however long the
    // update took to get there.
    std::chrono::steady_clock::time_point asked;
    std::thread closer([&] {
        eventually([&] { return requestsFor(kPackagePath) > 0; }, 30s);
        asked = std::chrono::steady_clock::now();
        requestClose();
    });
    EXPECT_FALSE(updateInstall(settings, {}));
    const auto ended = std::chrono::steady_clock::now();
    closer.join();
    clearCloseRequest();
    EXPECT_EQ(requestsFor(kPackagePath), 1);
    EXPECT_LT(ended - asked, kCancelBound) << "the download was not cancelled";
    expectInstallUntouched();
}

TEST_F(ClientUpdateTest, ClosingTheSplashCancelsTheDownload)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "no display";
    offerVersion("2.0");
    WebAnswer stuck;
    stuck.delayMs = kStuckPackageMs;
    website.setAnswer("GET", kPackagePath, stuck);
    Window splash = 0;
    std::chrono::steady_clock::time_point asked;
    std::thread closer([&] {
        // Other tests' clients may show their splash at the same time.
        eventually([&] { return (splash = findProcessWindow(display, ::getpid(), "ZORV")) != 0; }, 30s);
        asked = std::chrono::steady_clock::now();
        if (splash)
            sendWindowClose(display, splash);
    });
    EXPECT_FALSE(updateInstall(settings, {}));
    const auto ended = std::chrono::steady_clock::now();
    closer.join();
    XCloseDisplay(display);
    ASSERT_NE(splash, 0u) << "no splash was shown";
    EXPECT_LT(ended - asked, kCancelBound) << "the download was not cancelled";
    expectInstallUntouched();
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

// Beside an install in a folder others can create entries in (a sticky
// shared folder, one its group can write, another user's), a file system
// without a one-step exchange would leave the install's name free between
// two renames, for anyone to take with a client of their own that the
// player's desktop entry then runs. Another user waits for that moment: the
// install is kept, the log says why, nothing is downloaded, and the release
// is held back for a while like a refused one.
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
        EXPECT_EQ(refusedLately("2.0"), RefusalReason::CannotSwapHere);
        fs::remove(refusedNote());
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

// The install, or its runtime folder, a mount point (a file system of its
// own, or a folder bound onto itself), or another user's install in a
// sticky shared folder: the swap's renames would fail (EBUSY, EPERM) after
// every download. They are tried before anything is fetched, where they
// will be made; the install is kept, the log says why, and the release is
// held back for a while, so that later starts neither download nor try.
TEST_F(ClientUpdateTest, InstallThatCannotBeSwappedWhereItLiesFetchesNothing)
{
    std::string noDisplay;
    if (!displayCanBeOpened(noDisplay))
        GTEST_SKIP() << noDisplay;
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    // The other user's own folder for the client's files, away from the
    // install, and their copy of the display's key, which they would have.
    TempDir elsewhere;
    ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
    const std::string nobodys = elsewhere.file("nobodys");
    const std::string theirKey = elsewhere.file("Xauthority");
    if (const char* key = std::getenv("XAUTHORITY")) {
        fs::copy_file(key, theirKey);
        ASSERT_EQ(::chown(theirKey.c_str(), 65534, 65534), 0);
    }
    // Two starts, in a child that first makes the install what the case
    // says; each start's log in its own file.
    auto twoStarts = [&](const std::function<bool()>& prepare) {
        return [&, prepare] {
            if (!prepare())
                return kNoMountNamespace;
            for (const char* name : {"first", "second"}) {
                std::FILE* log = std::fopen(root.file(name).c_str(), "w");
                if (!log || ::dup2(::fileno(log), STDOUT_FILENO) < 0 || updateInstall(settings, {}))
                    return 1;
                std::fflush(stdout);
                std::fclose(log);
            }
            return 0;
        };
    };
    struct Case {
        const char* name;
        std::function<int()> run;
        std::string refusal;
        std::string note;
    };
    const Case cases[] = {
        {"the install a mount point",
         [&] { return inOwnMountNamespace(twoStarts([&] { return bindOntoItself(install); })); },
         "Could not move " + install + ": Device or resource busy", refusedNote()},
        {"its runtime folder a mount point",
         [&] { return inOwnMountNamespace(twoStarts([&] { return bindOntoItself(install + "/runtime"); })); },
         "Could not move " + install + "/runtime: Device or resource busy", refusedNote()},
        {"another user's install in a sticky folder",
         [&] {
             if (!otherUserUnavailable().empty())
                 return kNoMountNamespace;
             return waitForOtherUser(startAsOtherUser(twoStarts([&] {
                 std::string reason;
                 ::setenv("XAUTHORITY", theirKey.c_str(), 1);
                 return useRuntimeFolder(nobodys, 0700, reason);
             })));
         },
         "Could not move " + install + ": Operation not permitted", nobodys + "/" + kRefusedUpdateNote},
    };
    fs::create_directories(nobodys);
    ASSERT_EQ(::chown(nobodys.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(root.path().c_str(), 01777), 0);
    ASSERT_EQ(::chmod(install.c_str(), 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        website.clearRequests();
        int result = c.run();
        if (result == kNoMountNamespace) {
            std::cout << "skipped " << c.name << ": making it takes root\n";
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(readWholeFile(root.file("first")),
                  "ZORV 2.0 is available, but this install is kept as it is: " + c.refusal + "\n");
        EXPECT_EQ(readWholeFile(root.file("second")),
                  "Update check: ZORV 2.0 can't replace this install where it lies, as found lately; it is not "
                  "fetched again yet.\n");
        EXPECT_EQ(readWholeFile(c.note).find("2.0 "), 0u) << readWholeFile(c.note);
        EXPECT_NE(readWholeFile(c.note).find(" swap\n"), std::string::npos) << readWholeFile(c.note);
        EXPECT_EQ(requestsFor("/api/client/version"), 2);
        EXPECT_EQ(requestsFor(kPackagePath), 0);
        fs::remove(c.note);
        fs::remove(root.file("first"));
        fs::remove(root.file("second"));
        expectInstallUntouched();
    }
    ::chmod(root.path().c_str(), 0700);
}

// A look at the swap that fails itself (the try of a rename fails as a
// failing disk would) says nothing of the install: nothing is fetched and
// nothing remembered, and the next start looks again and updates.
TEST_F(ClientUpdateTest, ALookAtTheSwapThatFailsItselfIsNotRemembered)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    for (const std::string& failing : {install, install + "/runtime"}) {
        SCOPED_TRACE(failing);
        UpdateSettings failingOnce = settings;
        failingOnce.beforeChange = [&](const std::string& change) { return change != "try renaming " + failing; };
        testing::internal::CaptureStdout();
        EXPECT_FALSE(updateInstall(failingOnce, {}));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "Update not installed: Could not try renaming " + failing + ": Input/output error\n");
        EXPECT_FALSE(remembersRefusal());
        expectInstallUntouched();
    }
    EXPECT_EQ(requestsFor(kPackagePath), 0);
    EXPECT_TRUE(updateInstall(settings, {}));
    EXPECT_EQ(readWholeFile(install + "/zorv.cfg"), "version=2.0\n");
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

// The word a client started by an update sends on how its start went (by
// bash, which takes a descriptor above 9).
std::string says(const char* word)
{
    return std::string("bash -c 'printf %s \"$0\" >&\"${ZORV_HANDOVER_FDS#*,}\"' '") + word + "'; ";
}

// A release whose client fails before it has started (an exit status, 0
// too, without a word on how its start went; a crash; SIGKILL; a word that
// it can't open its window here, where this client can open the window it
// needs) leaves the previous install in place, started with the same
// arguments, and is not fetched again for a day. One that says a close request ended it, or is
// ended from outside before it could take it as one (SIGTERM, Ctrl+C's
// SIGINT, Ctrl+\'s SIGQUIT, a closed terminal's SIGHUP, a reader gone
// with SIGPIPE, any other signal, after it marked its try too) stays in
// place, untried, with the install before it kept until a start of the
// release has reached its frame loop.
TEST_F(ClientUpdateTest, NewClientThatFailsToStartGivesWayToThePreviousOne)
{
    offerVersion("2.0");
    makeOldClientARecorder();
    const std::string recorder = readWholeFile(install + "/zorv-client");
    struct Case {
        std::string script;
        bool kept;
    };
    const Case cases[] = {
        {"exit 3", false},
        {"exit 0", false},
        {"kill -KILL $$", false},
        {"kill -SEGV $$", false},
        {"kill -ABRT $$", false},
        {says("EFailed to create GLFW window: GLX: Failed to create context") + "exit 255", false},
        {says("C") + "exit 0", true},
        {"kill -TERM $$", true},
        {"kill -INT $$", true},
        {"kill -QUIT $$", true},
        {"kill -HUP $$", true},
        {"kill -PIPE $$", true},
        {std::string(kMarksItsTry) + "kill -USR1 $$", true},
    };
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
            // Closing is no failure: the next start tries the release.
            expectTheNextStartToTryTheRelease();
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

// Where no client can run (no OpenGL 3.3, no display after all), the new
// client says it can't open its window, and the updater can't open the
// window it needs either: the release is not at fault. It stays in place,
// on trial and untried, the install before it kept beside it, nothing is
// refused, and the update ends this start with the updater's own reason to
// say, as a start without an update would; a later start where a client
// can run tries the release. The display goes while the release starts.
TEST_F(ClientUpdateTest, NewClientThatCannotRunHereKeepsTheReleaseAndRefusesNothing)
{
    offerVersion("2.0");
    struct Case {
        const char* said;
        const char* display; // from the new client's start on; null: unset
        const char* reason;  // what this start ends saying
    };
    const Case cases[] = {
        {"EFailed to create GLFW window: GLX: no context", ":4242",
         "Failed to initialize GLFW: X11: Failed to open display :4242"},
        {"E", nullptr, "Failed to initialize GLFW: X11: The DISPLAY environment variable is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        offerSigned(packageWithClient("2.0", says(c.said) + "exit 255"));
        std::unique_ptr<ScopedVariable> displayGone;
        UpdateSettings displayGoes = settings;
        displayGoes.atStep = [&](UpdateStep step) {
            if (step == UpdateStep::ClientStarted)
                displayGone = std::make_unique<ScopedVariable>("DISPLAY", c.display);
        };
        std::string cannotRunHere;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(updateInstall(displayGoes, {}, &cannotRunHere));
        std::string log = testing::internal::GetCapturedStdout();
        displayGone.reset();
        EXPECT_EQ(cannotRunHere.rfind(c.reason, 0), 0u) << cannotRunHere;
        EXPECT_NE(log.find("Update: ZORV 2.0 can't run here, as no client can: " + cannotRunHere
                           + "; it stays in place, on trial, for a start that can run it.\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(remembersRefusal());
        EXPECT_EQ(readWholeFile(install + "/zorv.cfg"), "version=2.0\n");
        EXPECT_EQ(readWholeFile(install + "/" + kReleaseTrialFile), "2.0\n");
        expectTheNextStartToTryTheRelease();
        restoreOldInstall();
    }
}

// Without a display, or with one nobody answers, no client can open its
// window: the release is not fetched at all, nor remembered as refused, and
// the start goes on to say why it ends.
TEST_F(ClientUpdateTest, NothingIsFetchedWhereNoWindowCanBeOpened)
{
    offerVersion("2.0");
    offerSignedPackage(recorderInstallEntries("2.0"));
    struct Case {
        const char* display;
        std::string logged;
    };
    const Case cases[] = {
        {nullptr, "The DISPLAY environment variable is missing."},
        {"", "The DISPLAY environment variable is missing."},
        {":4242", "The display :4242 can't be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "unset");
        ScopedVariable display("DISPLAY", c.display);
        testing::internal::CaptureStdout();
        std::string cannotRunHere;
        EXPECT_FALSE(updateInstall(settings, {}, &cannotRunHere));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "ZORV 2.0 is available, but it is not fetched: no window can be opened here. " + c.logged
                           + "\n");
        EXPECT_EQ(cannotRunHere, "");
    }
    EXPECT_EQ(requestsFor(kPackagePath), 0);
    EXPECT_FALSE(remembersRefusal());
    expectInstallUntouched();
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
