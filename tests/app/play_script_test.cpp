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
        if (!clientsFolder) {
            EXPECT_EQ(shown.find("logs are in build/runtime/client"), std::string::npos) << shown;
        }
    }
}

// The client's own error log, in its own folder, is read: its last line
// shows when the client did not say it on its standard error. What a game's
// script put in that line can neither drive the terminal nor flood it:
// controls, U+009B (which terminals take as ESC [) among them, and the marks
// that turn the direction of text show as '?', bytes that aren't UTF-8 as
// U+FFFD, and a huge line as its first 1000 bytes and "...".
TEST(PlayScript, ShowsTheLastErrorLineOfTheClientsOwnLog)
{
    // 999 bytes with "ERROR: " before them.
    const std::string nearlyTheLimit(992, 'x');
    struct Case {
        const char* what;
        std::string written; // printf's format: the error log's last lines
        std::string shown;
    };
    const Case cases[] = {
        {"controls", "ERROR: the last one \\302\\2332J\\033]0;t\\007 caf\\303\\251\\n",
         "ERROR: the last one ?2J?]0;t? caf\xc3\xa9"},
        {"direction marks",
         "ERROR: \\342\\200\\256exe.txt \\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255"
         "\\342\\201\\246\\342\\201\\247\\342\\201\\250\\342\\201\\251"
         "\\342\\200\\216\\342\\200\\217\\330\\234 \\342\\200\\213ok\\n",
         "ERROR: ?exe.txt ??????????? \xe2\x80\x8bok"},
        {"bytes that aren't UTF-8",
         "ERROR: a\\377b\\300\\257c\\355\\240\\200d\\342\\200e\\360\\237\\230\\200\\n",
         "ERROR: a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "d\xef\xbf\xbd\xef\xbf\xbd" "e\xf0\x9f\x98\x80"},
        {"a huge line", "ERROR: %s\\n\" \"$(head -c 3000000 /dev/zero | tr '\\0' x)",
         "ERROR: " + std::string(993, 'x') + "..."},
        {"a line ended with CR LF", "ERROR: X connection to :99 broken.\\r\\n",
         "ERROR: X connection to :99 broken."},
        {"a character cut at the limit", "ERROR: " + nearlyTheLimit + "\\303\\251\\303\\251\\n",
         "ERROR: " + nearlyTheLimit + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFolder folder("mkdir -p build/runtime/client\n"
                          "echo 'Starting Client...' > build/runtime/client/client_log.txt\n"
                          "printf \"ERROR: first\\n" + c.written + "\" > build/runtime/client/client_error_log.txt\n");
        int code = -1;
        std::string shown = folder.run(code);
        EXPECT_EQ(code, 3) << shown;
        EXPECT_NE(shown.find("The client's last error: " + c.shown + "\n"), std::string::npos) << shown.substr(0, 4000);
        EXPECT_LT(shown.size(), 4000u);
        EXPECT_NE(shown.find("its logs are in build/runtime/client/"), std::string::npos) << shown.substr(0, 4000);
    }
}
