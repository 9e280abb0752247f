// The built client as a black box: start-up, exit codes, logs and the
// one-client-per-install rule.
#include "client_folder.h"
#include "localisation/localisation.h"
#include "platform/client_handover.h"
#include "platform/owned_descriptor.h"
#include "web/command_line.h"
#include "support/child_process.h"
#include "support/planted_files.h"
#include "support/update_package.h"
#include "test_website.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <map>
#include <set>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string folderOfExe(const std::string& exe)
{
    return exe.substr(0, exe.rfind('/'));
}

}

// What the client's error log and its own standard error hold after a
// start that ended at once: the one line that says why, in English, in both.
TEST(ClientProcess, MissingShadersEndsWithMinusOneAndTheTwoLogLines)
{
    ClientFolder folder(false);
    const std::string terminal = folder.dir.file("terminal.txt");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment(), terminal));
    EXPECT_EQ(client.wait(20s), 255);
    EXPECT_EQ(folder.log(),
              "Starting Client...\n"
              "CRITICAL ERROR: shaders/vertex.glsl not found in current directory!\n"
              "Please ensure the 'shaders' folder is next to the executable.\n");
    const std::string why = "ERROR: The 'shaders' folder is missing. Reinstall ZORV from the website.\n";
    EXPECT_EQ(folder.errorLog(), why);
    EXPECT_EQ(readWholeFile(terminal), why);
}

// Started by hand where there is no display, the client says why on the
// terminal it was started from, not only in its log, and in English though
// its interface is in Vietnamese; a token and a launch link it was given
// appear in neither.
TEST(ClientProcess, WithoutADisplayItSaysWhyOnItsStandardError)
{
    ClientFolder folder(true);
    auto environment = folder.environment();
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["ZORV_TOKEN"] = "token-never-shown-8c1f";
    // A website that refuses at once: the link is tried, and fails, first.
    const std::string web = "http://127.0.0.1:1";
    const std::string terminal = folder.dir.file("terminal.txt");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe, "--web", web, "zorv://join?ticket=ticket-never-shown-3a9d&web=" + web},
                             folder.dir.path(), environment, terminal));
    EXPECT_EQ(client.wait(20s), 255);

    const std::string shown = readWholeFile(terminal);
    const std::string why = "ERROR: ZORV stopped because of an error: Failed to initialize GLFW: ";
    EXPECT_EQ(shown.rfind(why, 0), 0u) << shown;
    EXPECT_NE(shown.find("DISPLAY"), std::string::npos) << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
    EXPECT_NE(folder.errorLog().find(shown), std::string::npos) << folder.errorLog();
    EXPECT_TRUE(folder.logHas("CRITICAL ERROR: Failed to initialize GLFW: ")) << folder.log();
    for (const std::string& text : {folder.errorLog(), shown}) {
        EXPECT_EQ(text.find(translationTable().at("ZORV stopped because of an error")), std::string::npos) << text;
        EXPECT_EQ(text.find("never-shown"), std::string::npos) << text;
    }
}

// Started with its standard output and error closed, the client still
// writes both logs, reads its own folder, and says why it stopped.
TEST(ClientProcess, StartedWithItsStreamsClosedItStillLogsWhyItStopped)
{
    ClientFolder folder(true);
    auto environment = folder.environment();
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    ChildProcess client;
    ASSERT_TRUE(client.start({"/bin/sh", "-c", "exec \"$0\" >&- 2>&-", folder.exe}, folder.dir.path(), environment));
    EXPECT_EQ(client.wait(20s), 255);
    EXPECT_TRUE(folder.logHas("CRITICAL ERROR: Failed to initialize GLFW: ")) << folder.log();
    EXPECT_EQ(folder.log().find("WARNING"), std::string::npos) << folder.log();
    EXPECT_EQ(folder.errorLog().rfind("ERROR: ZORV stopped because of an error: Failed to initialize GLFW: ", 0), 0u)
        << folder.errorLog();
}

// Started with its standard output and error on a pipe nobody reads any
// more, where no folder takes its logs (its install, its own state folder
// and the temporary folder all open to others' writes), the client's lines
// go nowhere, and neither the lines held since its start nor the fatal line
// kill it: it ends with its own code.
TEST(ClientProcess, OnAPipeNobodyReadsWithoutALogFolderItStillEndsWithItsCode)
{
    ClientFolder folder(true);
    const std::string open = folder.dir.file("open");
    std::filesystem::create_directories(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    std::filesystem::permissions(folder.dir.path(), std::filesystem::perms::all);
    auto environment = folder.environment();
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["XDG_STATE_HOME"] = open + "/state";
    environment["TMPDIR"] = open;
    // A FIFO opened for reading and writing, then for writing, then its
    // reading side closed: the client's streams are a pipe without a reader
    // from its first moment on.
    ChildProcess client;
    ASSERT_TRUE(client.start({"/bin/sh", "-c",
                              "mkfifo \"$1\" && exec 4<>\"$1\" 3>\"$1\" 4<&- && exec \"$0\" >&3 2>&3 3>&-",
                              folder.exe, open + "/pipe"},
                             folder.dir.path(), environment));
    EXPECT_EQ(client.wait(20s), 255);
    EXPECT_FALSE(std::filesystem::exists(folder.runtime + "/client_log.txt"));
}

TEST(ClientProcess, DrawsWithTheFontsBesideItself)
{
    ClientFolder folder(true);
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    std::string beside = std::filesystem::canonical(folder.dir.path()).string() + "/fonts/";
    EXPECT_TRUE(folder.logHas("Interface fonts from " + beside)) << folder.log();
    EXPECT_EQ(folder.errorLog().find("built-in font"), std::string::npos) << folder.errorLog();
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0);
}

// Ctrl+C (SIGINT), Ctrl+\ (SIGQUIT) and a closed terminal (SIGHUP) close
// the client like its window's close button, unless whoever started it
// ignores them (nohup, a script's background job): then the client outlives
// its terminal as asked.
TEST(ClientProcess, InterruptAndHangUpCloseItUnlessIgnoredAtItsStart)
{
    for (int closing : {SIGINT, SIGQUIT, SIGHUP}) {
        for (bool ignored : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(closing)) + (ignored ? " ignored" : ""));
            ClientFolder folder(true);
            std::string trap = ignored ? "trap '' " + std::to_string(closing) + "; " : "";
            ChildProcess client;
            ASSERT_TRUE(client.start({"/bin/sh", "-c", trap + "exec \"$0\"", folder.exe}, folder.dir.path(),
                                     folder.environment()));
            ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
            client.signal(closing);
            if (!ignored) {
                EXPECT_EQ(client.wait(15s), 0) << folder.log();
                continue;
            }
            EXPECT_EQ(client.wait(1500ms), -1) << folder.log();
            EXPECT_TRUE(client.running());
            client.signal(SIGTERM);
            EXPECT_EQ(client.wait(15s), 0);
        }
    }
}

// The updater logs its own lines before starting the new client with
// "--updated"; those lines stay, and the new run's follow them.
TEST(ClientProcess, UpdatedClientAppendsToTheLogs)
{
    ClientFolder folder(false);
    std::filesystem::create_directories(folder.dir.file("runtime/client"));
    writeWholeFile(folder.dir.file("runtime/client/client_log.txt"), "Updating ZORV from 1.0.0 to 2.0\n");
    writeWholeFile(folder.dir.file("runtime/client/client_error_log.txt"), "earlier error\n");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe, "--updated"}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(client.wait(20s), 255);
    EXPECT_EQ(folder.log().rfind("Updating ZORV from 1.0.0 to 2.0\nStarting Client...\n", 0), 0u) << folder.log();
    EXPECT_EQ(folder.errorLog().rfind("earlier error\n", 0), 0u) << folder.errorLog();

    // Without it, each start begins a fresh log.
    ChildProcess again;
    ASSERT_TRUE(again.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(again.wait(20s), 255);
    EXPECT_EQ(folder.log().rfind("Starting Client...\n", 0), 0u) << folder.log();
}

// Links planted in the runtime folder in place of the client's files: every
// file they name keeps its bytes, and the client still runs.
TEST(ClientProcess, PlantedLinksInTheRuntimeFolderLeaveTheirTargetsAlone)
{
    ClientFolder folder(true);
    std::filesystem::create_directories(folder.dir.file("runtime/client"));
    const std::string precious = "export PATH=/usr/bin\n";
    const std::vector<std::string> planted = {"runtime/client/client_log.txt", "runtime/client/client_error_log.txt",
                                              "runtime/client/imgui.ini", "xdg/zorv-client.lock"};
    for (size_t i = 0; i < planted.size(); ++i) {
        std::string target = folder.dir.file("target-" + std::to_string(i));
        writeWholeFile(target, precious);
        std::filesystem::create_symlink(target, folder.dir.file(planted[i]));
    }
    // The logs refused, the lines stay on the output the client was given.
    const std::string output = folder.dir.file("output.txt");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment(), output));
    ASSERT_TRUE(eventually([&] { return readWholeFile(output).find("Starting Main Loop...") != std::string::npos; },
                           20s))
        << readWholeFile(output);
    // The window's settings are written as it closes.
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0);
    for (size_t i = 0; i < planted.size(); ++i)
        EXPECT_EQ(readWholeFile(folder.dir.file("target-" + std::to_string(i))), precious) << planted[i];
    EXPECT_FALSE(std::filesystem::is_symlink(folder.dir.file("runtime/client/imgui.ini")));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.dir.file("runtime/client/imgui.ini")));
}

// A runtime folder other users may write to is refused: one line in the log
// says so, and the logs go to the user's own folder instead.
TEST(ClientProcess, RuntimeFolderOthersCanWriteIsRefusedForTheUsersOwn)
{
    ClientFolder folder(false);
    std::filesystem::create_directories(folder.dir.file("runtime/client"));
    std::filesystem::permissions(folder.dir.file("runtime/client"), std::filesystem::perms::all);
    auto environment = folder.environment();
    environment["XDG_STATE_HOME"] = folder.dir.file("state");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), environment));
    EXPECT_EQ(client.wait(20s), 255);
    const std::string own = folder.dir.file("state/zorv/client");
    EXPECT_EQ(readWholeFile(own + "/client_log.txt"),
              "WARNING: Not keeping the client's files in runtime/client: runtime/client can be written by other "
              "users. Using " + own + " instead.\n"
              "Starting Client...\n"
              "CRITICAL ERROR: shaders/vertex.glsl not found in current directory!\n"
              "Please ensure the 'shaders' folder is next to the executable.\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.dir.file("runtime/client")));
}

// Files planted in the runtime folder in place of the client's own (the
// language, the avatar, the saved token, the window settings), each kind in
// turn: start-up neither waits on them nor reads them whole, says why each
// was refused, runs on its defaults and closes as usual.
TEST(ClientProcess, PlantedRuntimeFilesNeitherHoldTheStartNorAreRead)
{
    const std::map<std::string, std::string> files = {
        {"language.txt", "en"},
        {"avatar.txt", "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\nwink\n-\n"},
        {"auth_token.txt", "their-token\n"},
        {"imgui.ini", "[Window][Planted]\nPos=1,1\n"},
    };
    for (const PlantedKind& planted : plantedKinds()) {
        SCOPED_TRACE(planted.name);
        ClientFolder folder(true);
        std::filesystem::create_directories(folder.dir.file("runtime/client"));
        for (const auto& [name, goodText] : files)
            plant(planted.kind, folder.dir.file("runtime/client/" + name), goodText);
        ChildProcess client;
        ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
        bool started = eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s);
        for (const auto& [name, goodText] : files)
            releasePlantedFifos(folder.dir.file("runtime/client/" + name));
        ASSERT_TRUE(started) << folder.log();
        for (const auto& [name, goodText] : files)
            EXPECT_TRUE(folder.logHas("WARNING: Not reading runtime/client/" + name + ": ")) << name << "\n" << folder.log();
        EXPECT_FALSE(folder.logHas("Avatar loaded")) << folder.log();
        client.signal(SIGTERM);
        EXPECT_EQ(client.wait(15s), 0);
    }
}

// A client asked to close while it starts ends within about a second; the
// bound leaves room for a loaded machine (a start step such as compiling the
// shaders can take that long on its own) and still catches a start that
// waits for a FIFO's writer or the first client's lock.
constexpr auto kPromptEnd = 3s;

// A close request while the client starts ends it within a second, however
// far the start has come; a FIFO in place of the language file, which once
// held the start, is there too.
TEST(ClientProcess, CloseRequestWhileStartingEndsTheClientWithinASecond)
{
    const char* const reached[] = {"WARNING: Not reading runtime/client/language.txt", "Window Created.",
                                   "Renderer Initialized.", "PhysicsWorld Initialized."};
    for (const char* line : reached) {
        SCOPED_TRACE(line);
        ClientFolder folder(true);
        std::filesystem::create_directories(folder.dir.file("runtime/client"));
        plant(Planted::Fifo, folder.dir.file("runtime/client/language.txt"), "");
        ChildProcess client;
        ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
        bool reachedLine = eventually([&] { return folder.logHas(line); }, 20s);
        client.signal(SIGTERM);
        auto signalled = std::chrono::steady_clock::now();
        releasePlantedFifos(folder.dir.file("runtime/client/language.txt"));
        EXPECT_TRUE(reachedLine) << folder.log();
        EXPECT_EQ(client.wait(10s), 0) << folder.log() << folder.errorLog();
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, kPromptEnd) << folder.log();
    }
}

namespace {

// Whether process `pid` has a file open whose path ends in `suffix`.
bool hasOpen(pid_t pid, const std::string& suffix)
{
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failure)) {
        std::string target = std::filesystem::read_symlink(entry.path(), failure).string();
        if (target.size() >= suffix.size() && target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

}

// A second client waits for the first to close; a close request ends that
// wait too (here the first is stopped, so it never closes).
TEST(ClientProcess, CloseRequestWhileWaitingForTheFirstClientEndsTheWaitWithinASecond)
{
    ClientFolder folder(true);
    ChildProcess first;
    ASSERT_TRUE(first.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    first.signal(SIGSTOP);

    ChildProcess second;
    ASSERT_TRUE(second.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_TRUE(eventually([&] { return hasOpen(second.pid(), ".lock"); }, 20s));
    std::this_thread::sleep_for(200ms);
    second.signal(SIGTERM);
    auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(second.wait(15s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, kPromptEnd);
    first.signal(SIGCONT);
    EXPECT_EQ(first.wait(15s), 0);
}

TEST(ClientProcess, SecondInstanceClosesTheFirstThenRuns)
{
    ClientFolder folder(true);
    ChildProcess first;
    ASSERT_TRUE(first.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();

    // The first keeps writing to its own (now nameless) log; whatever appears
    // under the name from here on is the second's.
    std::filesystem::remove(folder.dir.file("runtime/client/client_log.txt"));
    ChildProcess second;
    ASSERT_TRUE(second.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(first.wait(15s), 0);
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s))
        << folder.log() << folder.errorLog();
    EXPECT_TRUE(second.running());
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(15s), 0) << folder.log() << folder.errorLog();
}

// Two installs of one user share the user's runtime folder, where the locks
// live: a client of the other install is neither asked to close nor waited
// for, and each install still keeps one client. The other install's second
// start closes that install's first client, which therefore held its own
// lock while the first install's client ran.
TEST(ClientProcess, EachInstallKeepsOneClientBesideAnotherInstallsClient)
{
    ClientFolder one(true);
    ClientFolder other(true);
    std::map<std::string, std::string> otherEnvironment = other.environment();
    otherEnvironment["XDG_RUNTIME_DIR"] = one.dir.file("xdg");

    ChildProcess first;
    ASSERT_TRUE(first.start({one.exe}, one.dir.path(), one.environment()));
    ASSERT_TRUE(eventually([&] { return one.logHas("Starting Main Loop..."); }, 20s)) << one.log();
    ChildProcess second;
    ASSERT_TRUE(second.start({other.exe}, other.dir.path(), otherEnvironment));
    ASSERT_TRUE(eventually([&] { return other.logHas("Starting Main Loop..."); }, 20s)) << other.log();

    std::filesystem::remove(other.dir.file("runtime/client/client_log.txt"));
    ChildProcess third;
    ASSERT_TRUE(third.start({other.exe}, other.dir.path(), otherEnvironment));
    EXPECT_EQ(second.wait(15s), 0);
    ASSERT_TRUE(eventually([&] { return other.logHas("Starting Main Loop..."); }, 20s))
        << other.log() << other.errorLog();
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(third.running());
    for (ChildProcess* client : {&first, &third}) {
        client->signal(SIGTERM);
        EXPECT_EQ(client->wait(15s), 0);
    }
}

TEST(ClientProcess, ClientsOutsideAnInstallFolderRunSideBySide)
{
    // No shaders beside the executable: not installed, so no lock. Both run
    // from a working folder that has shaders.
    ClientFolder folder(false);
    std::filesystem::create_directories(folder.dir.file("a"));
    std::filesystem::create_directories(folder.dir.file("b"));
    copyRunTimeData(folder.dir.file("a"));
    copyRunTimeData(folder.dir.file("b"));
    ChildProcess first, second;
    ASSERT_TRUE(first.start({folder.exe}, folder.dir.file("a"), folder.environment()));
    ASSERT_TRUE(second.start({folder.exe}, folder.dir.file("b"), folder.environment()));
    auto loopStarted = [&](const char* sub) {
        return readWholeFile(folder.dir.file(std::string(sub) + "/runtime/client/client_log.txt"))
                   .find("Starting Main Loop...") != std::string::npos;
    };
    ASSERT_TRUE(eventually([&] { return loopStarted("a") && loopStarted("b"); }, 20s));
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    first.signal(SIGTERM);
    second.signal(SIGTERM);
    EXPECT_EQ(first.wait(15s), 0);
    EXPECT_EQ(second.wait(15s), 0);
}

// The built client started from an install an update put aside, in the
// attempt's folder beside the install, leaves the URL scheme where it was;
// the same client at its install's own path registers it.
TEST(ClientProcess, ClientInAnUpdatesFolderDoesNotRegisterTheScheme)
{
    ClientFolder folder(false);
    const std::string entry = folder.dir.file("xdg/data/applications/zorv-client.desktop");
    const std::string aside = folder.dir.file(".zorv.update-Qx81fZ/install");
    std::filesystem::create_directories(aside + "/shaders");
    std::filesystem::copy_file(folder.exe, aside + "/zorv-client");
    writeWholeFile(aside + "/shaders/vertex.glsl", "not a shader");
    struct Case {
        std::string exe;
        bool registered;
    };
    const Case cases[] = {{aside + "/zorv-client", false}, {folder.exe, true}};
    std::filesystem::create_directories(folder.dir.file("shaders"));
    writeWholeFile(folder.dir.file("shaders/vertex.glsl"), "not a shader");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        ChildProcess client;
        ASSERT_TRUE(client.start({c.exe}, folder.dir.path(), folder.environment()));
        // The client put aside keeps its files in the user's own folder.
        std::string log = (c.registered ? folderOfExe(c.exe) + "/runtime" : folder.dir.file("xdg/state/zorv"))
            + "/client/client_log.txt";
        ASSERT_TRUE(eventually([&] { return readWholeFile(log).find("Starting Client...") != std::string::npos; }, 20s))
            << readWholeFile(log);
        client.signal(SIGTERM);
        client.wait(15s);
        EXPECT_EQ(std::filesystem::exists(entry), c.registered);
        EXPECT_EQ(readWholeFile(log).find("Not registering the zorv scheme for " + c.exe) != std::string::npos,
                  !c.registered)
            << readWholeFile(log);
    }
    EXPECT_NE(readWholeFile(entry).find("Exec=\"" + folder.exe + "\" %u"), std::string::npos);
}

namespace {

// Makes `folder` an install of version 1.0.0 that updates from `website`,
// which offers `archive` signed with the install's own key.
void offerUpdate(const ClientFolder& folder, TestWebsite& website, const std::string& archive)
{
    SigningKey key = makeSigningKey();
    writeWholeFile(folder.dir.file("zorv.cfg"), "web=" + website.base() + "\nversion=1.0.0\n");
    writeWholeFile(folder.dir.file("update-key.pem"), key.publicPem);
    WebAnswer package;
    package.body = archive;
    website.setAnswer("GET", "/downloads/ZORV-Linux.tar.gz", package);
    package.body = signBytes(key, archive);
    website.setAnswer("GET", "/downloads/ZORV-Linux.tar.gz.sig", package);
}

// The 2.0 release of `folder`'s install, offered by `website`: the built
// client with only the vertex shader, so its renderer fails at start-up.
void offerReleaseThatDiesAtStart(const ClientFolder& folder, TestWebsite& website)
{
    offerUpdate(folder, website, makeTarGz({
        {"zorv-client", ArchiveEntry::File, readWholeFile(ZORV_CLIENT_PATH), 0755},
        {"shaders", ArchiveEntry::Folder, "", 0755},
        {"shaders/vertex.glsl", ArchiveEntry::File, readWholeFile(folder.dir.file("shaders/vertex.glsl"))},
        {"zorv.cfg", ArchiveEntry::File, "web=" + website.base() + "\nversion=2.0\n"},
    }));
    website.setClientVersion("2.0");
}

// The 2.0 release of `folder`'s install, offered by `website`: a client
// that can't open its window where the install's own can, as one that asks
// for more OpenGL than the machine has. Its "zorv-client" starts the built
// client, as "zorv-client.bin", allowed OpenGL 3.0 at most. A client of it
// that goes back starts the install's client by its own name, with its own
// environment: the install's client answers to that name as well, without
// the limit.
void offerReleaseWhoseWindowFails(const ClientFolder& folder, TestWebsite& website)
{
    writeWholeFile(folder.dir.file("zorv-client.bin"),
                   "#!/bin/sh\nunset MESA_GL_VERSION_OVERRIDE\nexec \"$(dirname \"$0\")/zorv-client\" \"$@\"\n");
    std::filesystem::permissions(folder.dir.file("zorv-client.bin"), std::filesystem::perms::owner_all);
    const std::string wrapper = "#!/bin/sh\nexport MESA_GL_VERSION_OVERRIDE=3.0\n"
                                "exec \"$(dirname \"$0\")/zorv-client.bin\" \"$@\"\n";
    offerUpdate(folder, website, makeTarGz({
        {"zorv-client", ArchiveEntry::File, wrapper, 0755},
        {"zorv-client.bin", ArchiveEntry::File, readWholeFile(ZORV_CLIENT_PATH), 0755},
        {"shaders", ArchiveEntry::Folder, "", 0755},
        {"shaders/vertex.glsl", ArchiveEntry::File, readWholeFile(folder.dir.file("shaders/vertex.glsl"))},
        {"zorv.cfg", ArchiveEntry::File, "web=" + website.base() + "\nversion=2.0\n"},
    }));
    website.setClientVersion("2.0");
}

// Starts `website`, answering as the test website does, with that release
// offered.
void serveReleaseThatDiesAtStart(const ClientFolder& folder, TestWebsite& website)
{
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    website.setDefaultAnswers();
    offerReleaseThatDiesAtStart(folder, website);
}

}

// The installed client's update check against a real test website: the same
// version starts the game as usual; another one, with a package signed by the
// install's key, is swapped in and started with "--updated" and the
// arguments, and this client ends with 0 before "Starting Client...".
TEST(ClientProcess, InstalledClientUpdatesItselfWhenAnotherVersionIsOffered)
{
    ClientFolder folder(true);
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    offerUpdate(folder, website, makeTarGz(recorderInstallEntries("2.0")));

    website.setClientVersion("1.0.0");
    ChildProcess current;
    ASSERT_TRUE(current.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    current.signal(SIGTERM);
    EXPECT_EQ(current.wait(15s), 0);
    EXPECT_FALSE(folder.logHas("Updating ZORV"));
    ASSERT_EQ(website.requests().size(), 1u);
    EXPECT_EQ(website.requests()[0].path, "/api/client/version");

    website.setClientVersion("2.0");
    const std::string link = "zorv://join?ticket=t&web=" + website.base();
    ChildProcess outdated;
    ASSERT_TRUE(outdated.start({folder.exe, "--connect", link}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(outdated.wait(30s), 0) << folder.log();
    ASSERT_TRUE(eventually([&] { return !recordedArguments(folder.dir.path()).empty(); }, 10s)) << folder.log();
    EXPECT_EQ(recordedArguments(folder.dir.path()), (std::vector<std::string> {"--updated", "--connect", link}));
    // The launch link's one-time ticket went over the pipe, not on the new
    // client's command line.
    EXPECT_EQ(readWholeFile(folder.dir.file("command-line.txt")), folder.exe + "\n--updated\n");
    EXPECT_TRUE(folder.logHas("Updating ZORV from 1.0.0 to 2.0\n")) << folder.log();
    EXPECT_FALSE(folder.logHas("Starting Client...")) << folder.log();
}

// A start where no client can run, with a release offered: it ends
// non-zero and says why on its terminal, as a start without an update
// does, and refuses nothing. Without a display nothing is fetched at all;
// without OpenGL 3.3 (found only once the release's client tries its
// window, and the updater then can't make that window either) the release
// stays in place, on trial and untried, for a start that can run it.
TEST(ClientProcess, WhereNoClientCanRunAnUpdateEndsTheStartSayingWhy)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        const char* said;
        int downloads;
    };
    const Case cases[] = {
        {"no display", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "Failed to initialize GLFW: X11: ", 0},
        {"no OpenGL 3.3", {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, "Failed to create GLFW window: ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientFolder folder(true);
        TestWebsite website;
        ASSERT_NO_FATAL_FAILURE(serveReleaseThatDiesAtStart(folder, website));
        auto environment = folder.environment();
        environment.insert(c.environment.begin(), c.environment.end());
        // Outside the install, which the update swaps.
        TempDir outside;
        const std::string terminal = outside.file("terminal.txt");
        ChildProcess start;
        ASSERT_TRUE(start.start({folder.exe}, folder.dir.path(), environment, terminal));
        EXPECT_EQ(start.wait(30s), 255) << folder.log();

        const std::string shown = readWholeFile(terminal);
        EXPECT_EQ(shown.rfind(std::string("ERROR: ZORV stopped because of an error: ") + c.said, 0), 0u) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
        int downloads = 0;
        for (const RecordedRequest& request : website.requests())
            downloads += request.path == "/downloads/ZORV-Linux.tar.gz";
        EXPECT_EQ(downloads, c.downloads);
        EXPECT_FALSE(std::filesystem::exists(folder.runtime + "/refused_update.txt"));
        if (c.downloads == 0) {
            EXPECT_TRUE(folder.logHas("ZORV 2.0 is available, but it is not fetched: no window can be opened here."))
                << folder.log();
            continue;
        }
        EXPECT_NE(readWholeFile(folder.dir.file("zorv.cfg")).find("version=2.0"), std::string::npos);
        EXPECT_EQ(readWholeFile(folder.dir.file("release-on-trial.txt")), "2.0\n") << folder.log();

        // The release's own start where no client runs fails it no more.
        environment["DISPLAY"] = "";
        ChildProcess again;
        ASSERT_TRUE(again.start({folder.exe}, folder.dir.path(), environment, terminal));
        EXPECT_EQ(again.wait(30s), 255) << folder.log();
        EXPECT_EQ(readWholeFile(folder.dir.file("release-on-trial.txt")), "2.0\n") << folder.log();
        EXPECT_FALSE(std::filesystem::exists(folder.runtime + "/refused_update.txt"));
    }
}

// A client started from an install an update put aside (the install before
// a release on trial, kept in the update's folder) leaves every update
// alone: it neither checks for one, nor puts anything right, nor keeps
// files in that folder, which would hold it back from being removed; the
// log, in the user's own folder, says why.
TEST(ClientProcess, InstallPutAsideByAnUpdateIsNotUpdatedNorKeepsFiles)
{
    ClientFolder folder(true);
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    offerUpdate(folder, website, makeTarGz(recorderInstallEntries("2.0")));
    website.setClientVersion("2.0");
    const std::string aside = folder.dir.file(".zorv.update-Q7x2Lp/install");
    std::filesystem::create_directories(aside);
    for (const char* name : {"zorv-client", "shaders", "assets", "fonts", "zorv.cfg", "update-key.pem"})
        std::filesystem::copy(folder.dir.file(name), aside + "/" + name, std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::string(ZORV_SOURCE_DIR) + "/sky", aside);
    auto environment = folder.environment();
    environment["XDG_STATE_HOME"] = folder.dir.file("state");
    const std::string own = folder.dir.file("state/zorv/client");

    ChildProcess client;
    ASSERT_TRUE(client.start({aside + "/zorv-client"}, aside, environment));
    auto log = [&] { return readWholeFile(own + "/client_log.txt"); };
    ASSERT_TRUE(eventually([&] { return log().find("Starting Main Loop...") != std::string::npos; }, 20s)) << log();
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0);
    const std::string shown = std::filesystem::canonical(aside).string();
    EXPECT_NE(log().find("Update check skipped: " + shown + " lies in an update's folder, not at its install's path.\n"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("WARNING: Not keeping the client's files in runtime/client: " + shown
                         + " lies in an update's folder, which a later start moves or removes. Using " + own
                         + " instead.\n"),
              std::string::npos)
        << log();
    EXPECT_TRUE(website.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(aside + "/runtime"));
    EXPECT_FALSE(std::filesystem::exists(aside + "/" + kRecordedArgumentsFile));
}

// The client an update starts takes its arguments from the hand-over: the
// token reaches the website, not the command line, and the client reports
// once its main loop runs. A token its own command line carried anyway is
// wiped there all the same, and the log warns of it.
TEST(ClientProcess, HandedOverArgumentsReachTheClientAndNotItsCommandLine)
{
    ClientFolder folder(true);
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    website.setDefaultAnswers();
    std::map<std::string, std::string> saved;
    for (const auto& [name, value] : folder.environment()) {
        if (const char* old = std::getenv(name.c_str()))
            saved[name] = old;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    HandedOverClient client;
    ASSERT_TRUE(startClientWithHandover(folder.exe, {"--updated", "--token", "own-secret"},
                                        {"--updated", "--web", website.base(), "--token", "handed-secret"}, client,
                                        error))
        << error;
    for (const auto& [name, value] : folder.environment()) {
        if (saved.count(name))
            ::setenv(name.c_str(), saved[name].c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    pid_t pid = client.pid;
    std::string commandLine = readWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
    EXPECT_EQ(waitForClientStart(client), ClientStart::Started) << folder.log() << folder.errorLog();
    EXPECT_TRUE(folder.logHas("Starting Main Loop...")) << folder.log();
    EXPECT_EQ(readWholeFile("/proc/" + std::to_string(pid) + "/cmdline"),
              folder.exe + std::string("\0--updated\0--token\0", 19) + std::string(11, '\0'));
    EXPECT_EQ(commandLine.find("handed-secret"), std::string::npos);
    bool tokenSent = false;
    for (const RecordedRequest& request : website.requests()) {
        tokenSent = tokenSent || request.header("Authorization") == "Bearer handed-secret";
        EXPECT_NE(request.header("Authorization"), "Bearer own-secret");
    }
    EXPECT_TRUE(tokenSent);
    EXPECT_TRUE(folder.logHas(kTokenOnCommandLineWarning)) << folder.log();
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(eventually([&] { return ::kill(pid, 0) != 0; }, 15s));
}

// A client started by an update tells it how its start went, so that the
// updater can tell a release that failed from a place where no client
// runs: no display, or no OpenGL 3.3, is the place's, and the reason goes
// to the updater, which says it where it was started (so this client shows
// no box of its own); a missing shader is the release's own failure, an
// end without a word.
TEST(ClientProcess, StartedByAnUpdateItSaysWhenItCannotRunWhereItIs)
{
    struct Case {
        const char* what;
        bool shadersWhole;
        std::vector<std::string> environment;
        ClientStart outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"no display", true, {"DISPLAY=", "WAYLAND_DISPLAY="}, ClientStart::CannotRunHere,
         "Failed to initialize GLFW: X11: "},
        {"no OpenGL 3.3", true, {"MESA_GL_VERSION_OVERRIDE=3.0"}, ClientStart::CannotRunHere,
         "Failed to create GLFW window: "},
        {"a shader missing", false, {}, ClientStart::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientFolder folder(true);
        if (!c.shadersWhole)
            std::filesystem::remove(folder.dir.file("shaders/fragment.glsl"));
        std::vector<std::string> environment = c.environment;
        for (const auto& [name, value] : folder.environment())
            environment.push_back(name + "=" + value);
        HandedOverClient client;
        std::string error;
        ASSERT_TRUE(startClientWithHandover(folder.exe, {"--updated"}, {"--updated"}, client, error, environment))
            << error;
        std::string reason;
        EXPECT_EQ(waitForClientStart(client, &reason), c.outcome) << folder.log();
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        if (c.outcome == ClientStart::CannotRunHere) {
            EXPECT_TRUE(folder.logHas("CRITICAL ERROR: " + reason + "\n")) << folder.log();
            EXPECT_EQ(folder.errorLog(), "") << "the updater says it";
        }
    }
}

// A hand-over whose writer never ends its list does not hold the start: the
// client goes on with its own command line, says so in its log, and still
// reports that it runs.
TEST(ClientProcess, HandOverWhoseWriterStaysOpenDoesNotHoldTheStart)
{
    ClientFolder folder(true);
    int arguments[2], report[2];
    ASSERT_EQ(::pipe(arguments), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, report), 0);
    ASSERT_EQ(::write(arguments[1], "--connect", 10), 10);
    std::map<std::string, std::string> environment = folder.environment();
    environment[kHandoverVariable] = std::to_string(arguments[0]) + "," + std::to_string(report[1]);
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe, "--updated"}, folder.dir.path(), environment));
    ::close(arguments[0]);
    ::close(report[1]);
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    EXPECT_TRUE(folder.logHas("WARNING: The arguments handed over by the updating client did not end within 1000 ms; "
                              "starting without them.\n"))
        << folder.log();
    char byte = 0;
    EXPECT_EQ(::recv(report[0], &byte, 1, 0), 1) << "no report";
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0);
    ::close(arguments[1]);
    ::close(report[0]);
}

namespace {

// An update's folder beside `folder`'s install, private as an update makes
// it, whose unpacked package holds the player's runtime folder (English
// chosen), as an update stopped after moving it leaves it.
std::string runtimeFolderLeftBeside(const ClientFolder& folder)
{
    std::filesystem::path install(folder.dir.path());
    std::string leftover = install.parent_path().string() + "/." + install.filename().string() + ".update-Ab12Cd";
    std::filesystem::create_directories(leftover + "/install/runtime/client");
    std::filesystem::permissions(leftover, std::filesystem::perms::owner_all);
    writeWholeFile(leftover + "/install/runtime/client/language.txt", "en\n");
    return leftover;
}

}

// A runtime folder an interrupted update left beside the install is back in
// it before the client reads it, and the log, opened only after that, still
// says what was put right.
TEST(ClientProcess, StartPutsBackWhatAnInterruptedUpdateLeft)
{
    ClientFolder folder(true);
    std::string leftover = runtimeFolderLeftBeside(folder);
    writeWholeFile(leftover + "/install/runtime/client/auth_token.txt", "kept");
    std::filesystem::create_directories(leftover + "/install/assets");
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    EXPECT_TRUE(folder.logHas("Update: clearing what an interrupted update left in " + leftover + ".\n"))
        << folder.log();
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(readWholeFile(folder.dir.file("runtime/client/language.txt")), "en\n");
    EXPECT_TRUE(std::filesystem::exists(folder.dir.file("runtime/client/auth_token.txt")));
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(15s), 0);
}

namespace {

// The temporary folder a start whose runtime folder is away keeps its files
// in, among those made in `temporary`, once it is there: one not `known` yet.
std::string strandedFolder(const std::string& temporary, const std::set<std::string>& known)
{
    for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
        std::string made = entry.path().string();
        if (entry.path().filename().string().rfind("zorv-client-", 0) == 0 && known.count(made) == 0)
            return made;
    }
    return {};
}

}

// The player's runtime folder waits in an update's folder that another
// process holds (an update running, or a start whose rename back failed):
// the start makes nothing in its place in the install, keeps its files in a
// temporary folder of its own for this run and says why; once the folder is
// free, the next start brings the player's files back and uses them. Such a
// start is still the install's one client: a second one like it, and a
// start that has brought the files back, close the one before them, whether
// the locks live in the user's runtime folder or in the client's own.
TEST(ClientProcess, StartWhoseRuntimeFolderIsAwayMakesNoneInItsPlace)
{
    for (bool sharedLocks : {true, false}) {
        SCOPED_TRACE(sharedLocks ? "locks in the user's runtime folder" : "locks in the client's own folder");
        ClientFolder folder(true);
        std::string leftover = runtimeFolderLeftBeside(folder);
        std::map<std::string, std::string> environment = folder.environment();
        environment["TMPDIR"] = folder.dir.file("tmp");
        std::filesystem::create_directories(folder.dir.file("tmp"));
        if (!sharedLocks)
            environment.erase("XDG_RUNTIME_DIR");
        const std::string warning = "WARNING: Not keeping the client's files in runtime/client: the player's own "
                                    "are still in " + leftover + "/install/runtime, where an update left them; a "
                                    "later start brings them back. Using " + folder.dir.file("tmp/zorv-client-");
        std::set<std::string> stranded;
        auto reachesItsMainLoop = [&](ChildProcess& client) {
            std::string log;
            bool reached = eventually([&] {
                std::string made = strandedFolder(folder.dir.file("tmp"), stranded);
                log = made.empty() ? std::string() : readWholeFile(made + "/client_log.txt");
                if (log.find("Starting Main Loop...") == std::string::npos)
                    return false;
                stranded.insert(made);
                return true;
            }, 20s);
            EXPECT_TRUE(reached) << log;
            EXPECT_NE(log.find(warning), std::string::npos) << log;
            EXPECT_TRUE(client.running());
        };
        ChildProcess second;
        {
            OwnedDescriptor held(::open(leftover.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
            ChildProcess away;
            ASSERT_TRUE(away.start({folder.exe}, folder.dir.path(), environment));
            reachesItsMainLoop(away);
            EXPECT_FALSE(std::filesystem::exists(folder.dir.file("runtime")));

            ASSERT_TRUE(second.start({folder.exe}, folder.dir.path(), environment));
            EXPECT_EQ(away.wait(15s), 0);
            reachesItsMainLoop(second);
            EXPECT_FALSE(std::filesystem::exists(folder.dir.file("runtime")));
        }

        ChildProcess back;
        ASSERT_TRUE(back.start({folder.exe}, folder.dir.path(), environment));
        EXPECT_EQ(second.wait(15s), 0);
        ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
        EXPECT_EQ(readWholeFile(folder.dir.file("runtime/client/language.txt")), "en\n");
        EXPECT_FALSE(folder.logHas("WARNING: Not keeping")) << folder.log();
        EXPECT_FALSE(std::filesystem::exists(leftover));
        back.signal(SIGTERM);
        EXPECT_EQ(back.wait(15s), 0);
    }
}

namespace {

// A client started with a launch link of `website` waits in its start for
// 10 seconds, until the website answers.
void holdLaunchLinks(TestWebsite& website)
{
    WebAnswer slow;
    slow.delayMs = 10000;
    slow.body = "{}";
    website.setAnswer("POST", "/api/launch/redeem", slow);
}

// What the install's one-client lock file holds.
std::string lockNote(const ClientFolder& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder.dir.file("xdg")))
        if (entry.path().extension() == ".lock")
            return readWholeFile(entry.path().string());
    return {};
}

}

// The logs are rewritten at every start, but not over the lines of a client
// that ended before its main loop, whether the start closed it while it
// started or it had ended already: those are the lines that say what went
// wrong, or what a start that went back from a failed release did. A client
// that reached its main loop leaves its logs to be rewritten, and so do
// logs such starts have grown past a megabyte, either of the two.
TEST(ClientProcess, StartKeepsTheLogLinesOfAClientThatEndedBeforeItsMainLoop)
{
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    website.setDefaultAnswers();
    holdLaunchLinks(website);
    const std::string link = "zorv://join?ticket=t&web=" + website.base();
    enum class End { ClosedStarting, KilledStarting, KilledStartingWithALargeLog, KilledStartingWithALargeErrorLog,
                     ClosedRunning };
    struct Case {
        const char* name;
        End end;
        bool kept;
    };
    const Case cases[] = {
        {"closed by the next start while it starts", End::ClosedStarting, true},
        {"killed while it starts", End::KilledStarting, true},
        {"killed while it starts, its log past a megabyte", End::KilledStartingWithALargeLog, false},
        {"killed while it starts, its error log past a megabyte", End::KilledStartingWithALargeErrorLog, false},
        {"closed by the next start in its main loop", End::ClosedRunning, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientFolder folder(true);
        // Its token on the command line gives the first client a log line
        // of its own.
        std::vector<std::string> first {folder.exe, "--token", "t", "--web", website.base()};
        if (c.end != End::ClosedRunning)
            first.push_back(link);
        ChildProcess earlier;
        ASSERT_TRUE(earlier.start(first, folder.dir.path(), folder.environment()));
        // The lock says when the client has reached its main loop.
        const std::string running = std::to_string(earlier.pid()) + " running\n";
        ASSERT_TRUE(eventually([&] {
            return c.end == End::ClosedRunning ? lockNote(folder) == running : folder.logHas("Starting Client...");
        }, 20s)) << folder.log();
        if (c.end == End::KilledStarting || c.end == End::KilledStartingWithALargeLog
            || c.end == End::KilledStartingWithALargeErrorLog) {
            earlier.signal(SIGKILL);
            EXPECT_EQ(earlier.wait(10s), -1);
        }
        if (c.end == End::KilledStartingWithALargeLog)
            writeWholeFile(folder.runtime + "/client_log.txt", folder.log() + std::string(1 << 20, 'x') + "\n");
        if (c.end == End::KilledStartingWithALargeErrorLog)
            writeWholeFile(folder.runtime + "/client_error_log.txt", std::string(1 << 20, 'x') + "\n");

        ChildProcess next;
        ASSERT_TRUE(next.start({folder.exe}, folder.dir.path(), folder.environment()));
        if (c.end == End::ClosedStarting || c.end == End::ClosedRunning) {
            EXPECT_EQ(earlier.wait(15s), 0);
        }
        ASSERT_TRUE(eventually([&] { return lockNote(folder) == std::to_string(next.pid()) + " running\n"; }, 20s))
            << lockNote(folder) << folder.log();
        EXPECT_TRUE(folder.logHas("Starting Main Loop...")) << folder.log();
        EXPECT_EQ(folder.logHas(kTokenOnCommandLineWarning), c.kept) << folder.log();
        EXPECT_LT(folder.log().size(), 1u << 20);
        EXPECT_LT(folder.errorLog().size(), 1u << 20);
        next.signal(SIGTERM);
        EXPECT_EQ(next.wait(15s), 0);
    }
}

namespace {

// The first process found whose parent is `parent`; -1 while there is none.
pid_t childOf(pid_t parent)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat = readWholeFile(entry.path().string() + "/stat");
        // "pid (name) state ppid ...": the name may hold anything but ends at
        // the last ')'.
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            return std::stoi(name);
    }
    return -1;
}

// The state letter /proc shows for a process ('T' stopped, 'Z' ended and
// waiting for its parent); 0 when it is gone.
char processState(pid_t pid)
{
    std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Gone, or ended and waiting for a parent that never reaps it.
bool processEnded(pid_t pid)
{
    char state = processState(pid);
    return state == 0 || state == 'Z';
}

// Starts `folder`'s install, which updates to a release whose client dies at
// start-up, and kills the updater while it waits for that client.
void killTheUpdaterWhileItsReleaseDies(const ClientFolder& folder,
                                       const std::map<std::string, std::string>& environment)
{
    ChildProcess updater;
    ASSERT_TRUE(updater.start({folder.exe}, folder.dir.path(), environment));
    pid_t release = -1;
    ASSERT_TRUE(eventually([&] { return (release = childOf(updater.pid())) > 0; }, 30s)) << folder.log();
    updater.signal(SIGKILL);
    EXPECT_EQ(updater.wait(10s), -1);
    ASSERT_TRUE(eventually([&] { return processEnded(release); }, 20s));
}

// One run of the test below; `othersWriteRuntime` opens the install's
// runtime/client to every user first.
void releaseThatDiesGivesWay(bool othersWriteRuntime)
{
    ClientFolder folder(true);
    // The user's own folder lies outside the install, which the swaps move.
    TempDir state;
    std::map<std::string, std::string> environment = folder.environment();
    if (othersWriteRuntime) {
        environment["XDG_STATE_HOME"] = state.path();
        folder.runtime = state.file("zorv/client");
    }
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    website.setDefaultAnswers();
    std::filesystem::create_directories(folder.dir.file("runtime/client"));
    writeWholeFile(folder.dir.file("runtime/client/language.txt"), "en\n");
    if (othersWriteRuntime)
        std::filesystem::permissions(folder.dir.file("runtime/client"), std::filesystem::perms::all);
    offerReleaseThatDiesAtStart(folder, website);

    ASSERT_NO_FATAL_FAILURE(killTheUpdaterWhileItsReleaseDies(folder, environment));
    EXPECT_TRUE(folder.logHas("CRITICAL ERROR: Failed to open fragment shader")) << folder.log();
    EXPECT_NE(readWholeFile(folder.dir.file("zorv.cfg")).find("version=2.0"), std::string::npos);

    // The start runs the release that died; it goes back and hands over.
    ChildProcess failed;
    ASSERT_TRUE(failed.start({folder.exe, "--web", website.base()}, folder.dir.path(), environment));
    EXPECT_EQ(failed.wait(30s), 0);
    EXPECT_NE(readWholeFile(folder.dir.file("zorv.cfg")).find("version=1.0.0"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.dir.file("shaders/fragment.glsl")));
    EXPECT_EQ(readWholeFile(folder.dir.file("runtime/client/language.txt")), "en\n");
    EXPECT_TRUE(std::filesystem::exists(folder.runtime + "/refused_update.txt"));
    std::filesystem::path install(folder.dir.path());
    std::string attempts = "." + install.filename().string() + ".update-";
    for (const auto& entry : std::filesystem::directory_iterator(install.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(attempts, 0), 0u) << entry.path();
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();

    // A normal start from here (it closes the client running) checks for an
    // update again, and leaves the release that failed alone.
    ChildProcess again;
    ASSERT_TRUE(again.start({folder.exe}, folder.dir.path(), environment));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop...") && folder.logHas("not fetched again"); },
                           30s))
        << folder.log();
    int downloads = 0;
    for (const RecordedRequest& request : website.requests())
        downloads += request.path == "/downloads/ZORV-Linux.tar.gz";
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(folder.logHas("WARNING: Not keeping the client's files in runtime/client"), othersWriteRuntime)
        << folder.log();
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(15s), 0);
}

}

namespace {

// One run of the test below with `closing` sent to the process group.
void closedWhileTheReleaseStarts(int closing)
{
    ClientFolder folder(true);
    TestWebsite website;
    ASSERT_NO_FATAL_FAILURE(serveReleaseThatDiesAtStart(folder, website));
    // The new client's start waits on the launch link's ticket, so the
    // signal finds it starting.
    holdLaunchLinks(website);

    // In a process group of its own, as a terminal starts it.
    ChildProcess updater;
    ASSERT_TRUE(updater.start({"/usr/bin/setsid", folder.exe, "zorv://join?ticket=t&web=" + website.base()},
                              folder.dir.path(), folder.environment()));
    pid_t release = -1;
    ASSERT_TRUE(eventually([&] { return (release = childOf(updater.pid())) > 0; }, 30s)) << folder.log();
    // Once the new client runs its start, a reader gone (SIGPIPE) and a
    // terminal that holds background writes (SIGTTOU) reach the group too:
    // they neither end nor stop either process.
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Client..."); }, 30s)) << folder.log();
    for (int held : {SIGPIPE, SIGTTOU})
        ASSERT_EQ(::kill(-updater.pid(), held), 0);
    std::this_thread::sleep_for(300ms);
    for (pid_t pid : {updater.pid(), release})
        EXPECT_TRUE(processState(pid) == 'S' || processState(pid) == 'R') << processState(pid);
    ASSERT_EQ(::kill(-updater.pid(), closing), 0);
    EXPECT_EQ(updater.wait(15s), 0) << folder.log();
    ASSERT_TRUE(eventually([&] { return processEnded(release); }, 15s)) << folder.log();
    // Nothing failed: the release is in place, on trial and not tried, and
    // nothing holds it back.
    EXPECT_NE(readWholeFile(folder.dir.file("zorv.cfg")).find("version=2.0"), std::string::npos);
    EXPECT_EQ(readWholeFile(folder.dir.file("release-on-trial.txt")), "2.0\n") << folder.log();
    EXPECT_FALSE(std::filesystem::exists(folder.runtime + "/refused_update.txt"));

    // The next start tries the release; its client dies at start-up.
    ChildProcess tried;
    ASSERT_TRUE(tried.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(tried.wait(30s), 255) << folder.log();
    EXPECT_TRUE(folder.logHas("CRITICAL ERROR: Failed to open fragment shader")) << folder.log();

    // The start after it goes back, and its lines are in the log of the
    // install that then runs, before that install's own (after those of the
    // start that died, which it keeps).
    const std::string wentBack = "Update: ZORV 2.0 ended before it had started; putting back the install before it.\n";
    ChildProcess back;
    ASSERT_TRUE(back.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(back.wait(30s), 0) << folder.log();
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    EXPECT_NE(readWholeFile(folder.dir.file("zorv.cfg")).find("version=1.0.0"), std::string::npos);
    EXPECT_LT(folder.log().find(wentBack), folder.log().rfind("Starting Client...")) << folder.log();

    // A later start says why it leaves the release alone.
    const std::string held = "Update check: ZORV 2.0 ended before it had started when last tried; "
                             "it is not fetched again yet.\n";
    ChildProcess later;
    ASSERT_TRUE(later.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop...") && folder.logHas(held); }, 30s))
        << folder.log();
    EXPECT_FALSE(folder.logHas("failed its checks")) << folder.log();
    later.signal(SIGTERM);
    EXPECT_EQ(later.wait(15s), 0);
}

}

// A start goes back from a release whose client died before its main loop,
// and a second start comes while the client it put back still starts (a
// second click on a launch link): the client that runs in the end keeps in
// its log what going back did, and why.
TEST(ClientProcess, SecondStartKeepsTheLinesOfTheStartThatWentBack)
{
    ClientFolder folder(true);
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    website.setDefaultAnswers();
    offerReleaseThatDiesAtStart(folder, website);
    ASSERT_NO_FATAL_FAILURE(killTheUpdaterWhileItsReleaseDies(folder, folder.environment()));

    // The client put back waits in its start for the launch link's ticket.
    holdLaunchLinks(website);
    ChildProcess back;
    ASSERT_TRUE(back.start({folder.exe, "zorv://join?ticket=t&web=" + website.base()}, folder.dir.path(),
                           folder.environment()));
    EXPECT_EQ(back.wait(30s), 0) << folder.log();
    ASSERT_TRUE(eventually([&] {
        for (const RecordedRequest& request : website.requests())
            if (request.path == "/api/launch/redeem")
                return true;
        return false;
    }, 20s)) << folder.log();

    ChildProcess second;
    ASSERT_TRUE(second.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return lockNote(folder) == std::to_string(second.pid()) + " running\n"; }, 30s))
        << lockNote(folder) << folder.log();
    EXPECT_NE(readWholeFile(folder.dir.file("zorv.cfg")).find("version=1.0.0"), std::string::npos);
    const std::string log = folder.log();
    const size_t wentBack = log.find("Update: ZORV 2.0 ended before it had started; putting back the install before it.\n");
    EXPECT_NE(wentBack, std::string::npos) << log;
    EXPECT_LT(log.find("CRITICAL ERROR: Failed to open fragment shader"), wentBack) << log;
    EXPECT_LT(wentBack, log.rfind("Starting Main Loop...")) << log;
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(15s), 0);
}

// Ctrl+C in the terminal (SIGINT), Ctrl+\ (SIGQUIT), or the terminal
// closed (SIGHUP), while the updater starts the new release reaches the
// whole process group, updater and new client alike: a close request to
// each, no failure of the release, which the next start tries again. That
// release's client dies at start-up, so the start after it goes back to the
// install before it; what going back did is in the log of the install that
// then runs, and every later start gives the real reason for leaving the
// release alone.
TEST(ClientProcess, ClosedWhileTheReleaseStartsIsNoFailure)
{
    for (int closing : {SIGINT, SIGQUIT, SIGHUP}) {
        SCOPED_TRACE(strsignal(closing));
        closedWhileTheReleaseStarts(closing);
    }
}

// A release whose client dies at start-up (its renderer finds no shaders)
// while the updater that started it is killed as it waits: the next start,
// which runs that release, puts the install before it back and runs that
// install's client in its place, and the release is not fetched again. So
// too where the install's runtime/ is refused for others' write access: the
// going back, before start-up has chosen a folder, remembers the release in
// the user's own folder, where every later start looks.
TEST(ClientProcess, ReleaseThatDiesAtStartGivesWayToThePreviousInstallAfterTheUpdaterIsKilled)
{
    for (bool othersWriteRuntime : {false, true}) {
        SCOPED_TRACE(othersWriteRuntime ? "runtime/ refused" : "runtime/ kept");
        releaseThatDiesGivesWay(othersWriteRuntime);
    }
}

// A release whose client can't open its window where the install's own
// client can is at fault, though it says it can't run here. The updater,
// which opens that window itself, goes back to the install before it at
// once. Where the updater could not judge it (no OpenGL 3.3 then: the
// release was kept on trial), the release's own later start, where a
// display answers, fails its trial, says why and ends with 255, and the
// start after it goes back. Either way the release is not fetched again
// for a day, and the install put back runs.
TEST(ClientProcess, ReleaseWhoseWindowFailsWhereTheInstallsOpensIsGoneBackFrom)
{
    for (bool judgedByTheUpdater : {true, false}) {
        SCOPED_TRACE(judgedByTheUpdater ? "judged by the updater" : "judged by its own start");
        ClientFolder folder(true);
        TestWebsite website;
        std::string error;
        ASSERT_TRUE(website.start(0, error)) << error;
        website.setDefaultAnswers();
        offerReleaseWhoseWindowFails(folder, website);
        TempDir outside;
        const std::string terminal = outside.file("terminal.txt");
        if (judgedByTheUpdater) {
            ChildProcess updater;
            ASSERT_TRUE(updater.start({folder.exe}, folder.dir.path(), folder.environment(), terminal));
            EXPECT_EQ(updater.wait(30s), 0) << folder.log();
            EXPECT_TRUE(folder.logHas("Update: ZORV 2.0 said it can't run here (Failed to create GLFW window: "))
                << folder.log();
            EXPECT_EQ(readWholeFile(terminal), "");
        } else {
            auto noOpenGl = folder.environment();
            noOpenGl["MESA_GL_VERSION_OVERRIDE"] = "3.0";
            ChildProcess updater;
            ASSERT_TRUE(updater.start({folder.exe}, folder.dir.path(), noOpenGl, terminal));
            EXPECT_EQ(updater.wait(30s), 255) << folder.log();
            EXPECT_EQ(readWholeFile(folder.dir.file("release-on-trial.txt")), "2.0\n") << folder.log();
            EXPECT_FALSE(std::filesystem::exists(folder.runtime + "/refused_update.txt"));

            ChildProcess own;
            ASSERT_TRUE(own.start({folder.exe}, folder.dir.path(), folder.environment(), terminal));
            EXPECT_EQ(own.wait(30s), 255) << folder.log();
            const std::string shown = readWholeFile(terminal);
            EXPECT_EQ(shown.rfind("ERROR: ZORV stopped because of an error: Failed to create GLFW window: ", 0), 0u)
                << shown;
            EXPECT_TRUE(folder.logHas("Update: ZORV 2.0 could not open its window where a display answers; "
                                      "its trial has failed.\n"))
                << folder.log();
            ChildProcess back;
            ASSERT_TRUE(back.start({folder.exe}, folder.dir.path(), folder.environment()));
            EXPECT_EQ(back.wait(30s), 0) << folder.log();
        }
        EXPECT_TRUE(folder.logHas("Update: ZORV 2.0 ended before it had started; putting back the install before it.\n"))
            << folder.log();
        EXPECT_NE(readWholeFile(folder.dir.file("zorv.cfg")).find("version=1.0.0"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder.dir.file("release-on-trial.txt")));
        EXPECT_TRUE(std::filesystem::exists(folder.runtime + "/refused_update.txt"));
        ASSERT_TRUE(eventually([&] { return lockNote(folder).find(" running\n") != std::string::npos; }, 20s))
            << folder.log();

        // The next start closes the client put back and leaves the release
        // alone.
        ChildProcess later;
        ASSERT_TRUE(later.start({folder.exe}, folder.dir.path(), folder.environment()));
        ASSERT_TRUE(eventually([&] { return lockNote(folder) == std::to_string(later.pid()) + " running\n"; }, 30s))
            << lockNote(folder) << folder.log();
        EXPECT_TRUE(folder.logHas("Update check: ZORV 2.0 ended before it had started when last tried; "
                                  "it is not fetched again yet.\n"))
            << folder.log();
        later.signal(SIGTERM);
        EXPECT_EQ(later.wait(15s), 0);
    }
}
