// scripts/play run with stand-ins for what it builds and starts: what it
// says about the client's logs when the client ends with an error.

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

void writeScript(const std::string& path, const std::string& body)
{
    writeWholeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// A copy of the repository's scripts/play beside stand-ins: setup and build
// do nothing, the server and the website say they listen, and the client
// runs `client` and ends with an error.
struct PlayFolder {
    TempDir dir;
    explicit PlayFolder(const std::string& client)
    {
        std::filesystem::create_directories(dir.file("scripts"));
        std::filesystem::create_directories(dir.file("build"));
        std::filesystem::create_directories(dir.file("home"));
        std::filesystem::copy_file(ZORV_SOURCE_DIR "/scripts/play", dir.file("scripts/play"));
        writeScript(dir.file("scripts/setup"), "exit 0\n");
        writeScript(dir.file("scripts/build"), "exit 0\n");
        writeWholeFile(dir.file("build/zorv.cfg"), "version=1.0\n");
        for (const char* program : {"build/zorv-testserver", "build/zorv-testweb"})
            writeScript(dir.file(program), "echo listening\nexec sleep 30\n");
        writeScript(dir.file("build/zorv-client"), client + "echo 'ERROR: the client stopped' >&2\nexit 3\n");
    }
    // What the script printed, and its exit code.
    std::string run(int& code)
    {
        ChildProcess play;
        const std::string shown = dir.file("shown.txt");
        std::map<std::string, std::string> environment {{"HOME", dir.file("home")}, {"XDG_STATE_HOME", ""}};
        if (!play.start({dir.file("scripts/play")}, dir.path(), environment, shown))
            return "not started";
        code = play.wait(60s);
        return readWholeFile(shown);
    }
};

}

// The folder scripts/play names and reads from may hold what another user
// planted there while the client ran: a link to a file of secrets, in a
// folder others can write to (which the client itself would never use) or
// in place of the error log; or logs in a folder of the user's own inside
// one others can write to, where they could have swapped it for theirs. The
// script reads no such file and names no such folder.
TEST(PlayScript, ReadsNoPlantedLogs)
{
    const std::string secret = "secret-token-never-shown-51c2";
    // What is planted where, and whether the folder is one the client
    // itself would keep its files in (which the script may name).
    struct Planting {
        const char* what;
        std::string commands;
        bool clientsFolder;
    };
    const Planting plantings[] = {
        {"a folder inside one others can write to",
         "mkdir -p build/runtime/client && chmod 777 build/runtime && chmod 755 build/runtime/client\n"
         "echo 'Starting Client...' > build/runtime/client/client_log.txt\n"
         "echo 'ERROR: planted' > build/runtime/client/client_error_log.txt\n",
         false},
        {"a folder others can write to",
         "mkdir -p build/runtime/client && chmod 777 build/runtime/client\n"
         "ln -s ../../../secret.txt build/runtime/client/client_error_log.txt\n"
         "echo planted > build/runtime/client/client_log.txt\n",
         false},
        {"a link in place of the error log",
         "mkdir -p build/runtime/client && chmod 755 build/runtime/client\n"
         "ln -s ../../../secret.txt build/runtime/client/client_error_log.txt\n"
         "echo 'Starting Client...' > build/runtime/client/client_log.txt\n",
         true},
        {"a link in place of the log",
         "mkdir -p build/runtime/client && chmod 777 build/runtime/client\n"
         "ln -s ../../../secret.txt build/runtime/client/client_log.txt\n"
         "echo 'ERROR: planted' > build/runtime/client/client_error_log.txt\n",
         false},
    };
    for (const auto& [what, planting, clientsFolder] : plantings) {
        SCOPED_TRACE(what);
        PlayFolder folder("sleep 1\n" + planting);
        writeWholeFile(folder.dir.file("secret.txt"), "token=" + secret + "\n");
        int code = -1;
        std::string shown = folder.run(code);
        EXPECT_EQ(code, 3) << shown;
        EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
        EXPECT_EQ(shown.find("planted"), std::string::npos) << shown;
        EXPECT_NE(shown.find("ERROR: the client stopped"), std::string::npos) << shown;
        if (!clientsFolder)
            EXPECT_EQ(shown.find("logs are in build/runtime/client"), std::string::npos) << shown;
    }
}

// The client's own error log, in its own folder, is read: its last line
// shows when the client did not say it on its standard error. What a game's
// script put in that line can't drive the terminal: controls, U+009B (which
// terminals take as ESC [) among them, show as '?'.
TEST(PlayScript, ShowsTheLastErrorLineOfTheClientsOwnLog)
{
    PlayFolder folder("mkdir -p build/runtime/client\n"
                      "echo 'Starting Client...' > build/runtime/client/client_log.txt\n"
                      "printf 'ERROR: first\\nERROR: the last one \\302\\2332J\\033]0;t\\007 caf\\303\\251\\n' "
                      "> build/runtime/client/client_error_log.txt\n");
    int code = -1;
    std::string shown = folder.run(code);
    EXPECT_EQ(code, 3) << shown;
    EXPECT_NE(shown.find("The client's last error: ERROR: the last one ?2J?]0;t? caf\xc3\xa9\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("its logs are in build/runtime/client/"), std::string::npos) << shown;
}
