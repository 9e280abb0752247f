#include "web/client_update.h"

#include "platform/close_request.h"
#include "platform/desktop_integration.h"
#include "web/runtime_environment.h"
#include "web/web_address.h"
#include "web/web_state.h"
#include "web_test_support.h"

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/update_package.h"
#include "support/window_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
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
        settings.installFolder = install;
        settings.web = website.base();
        settings.version = "1.0.0";
    }

    void TearDown() override
    {
        fs::current_path(previousDirectory);
        WebsiteTest::TearDown();
    }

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
        std::vector<std::string> beside;
        for (const auto& item : fs::directory_iterator(root.path()))
            beside.push_back(item.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string> {"zorv"});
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
        const std::vector<std::string> arguments {"--connect", "zorv://join?ticket=a b\"c&web=http://x", "--web",
                                                  "\" --token stolen"};
        ASSERT_TRUE(updateInstall(settings, arguments));

        ASSERT_TRUE(eventually([&] { return !recordedArguments(install).empty(); }, 10s));
        std::vector<std::string> expected {"--updated"};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(recordedArguments(install), expected);
        EXPECT_EQ(readWholeFile(install + "/zorv.cfg"), "version=" + std::string(version) + "\n");
        // The user's data moved over; the previous install is gone.
        EXPECT_EQ(readWholeFile(install + "/runtime/client/auth_token.txt"), "saved");
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(website.requests().at(1).target, std::string(kPackagePath) + "?v=" + version);
        EXPECT_EQ(website.requests().at(2).target, std::string(kSignaturePath) + "?v=" + version);

        // The next round updates the new install again.
        fs::remove(install + "/" + kRecordedArgumentsFile);
        writeWholeFile(install + "/update-key.pem", key.publicPem);
    }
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
    settings.maxPackageBytes = archive.size();
    EXPECT_TRUE(updateInstall(settings, {}));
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
