#include "platform/client_handover.h"

#include "support/temp_dir.h"
#include "support/update_package.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The arguments a process sees with and without a hand-over.
class ClientHandoverTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv(kHandoverVariable); }

    std::vector<std::string> take(std::vector<std::string> commandLine)
    {
        std::vector<char*> argv;
        for (std::string& argument : commandLine)
            argv.push_back(argument.data());
        ClientHandover handover = takeClientHandover(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(std::getenv(kHandoverVariable), nullptr) << "later programs would see it";
        EXPECT_FALSE(handover.handedOver);
        return handover.arguments;
    }

    // A pipe whose reading end holds `bytes`, then its end.
    int pipeHolding(const std::string& bytes)
    {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(ends[1]);
        return ends[0];
    }
};

TEST_F(ClientHandoverTest, HandedOverArgumentsReplaceTheCommandLine)
{
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    int arguments = pipeHolding(std::string("--updated\0--token\0secret\0\0a b\"c\n\0", 33));
    ::setenv(kHandoverVariable, (std::to_string(arguments) + "," + std::to_string(sockets[1])).c_str(), 1);

    std::vector<char*> argv;
    std::string program = "zorv-client", flag = "--updated";
    argv.push_back(program.data());
    argv.push_back(flag.data());
    ClientHandover handover = takeClientHandover(2, argv.data());
    EXPECT_EQ(handover.arguments,
              (std::vector<std::string> {"zorv-client", "--updated", "--token", "secret", "", "a b\"c\n"}));
    EXPECT_TRUE(handover.handedOver);
    EXPECT_EQ(::fcntl(arguments, F_GETFD), -1) << "the argument pipe stays open";
    EXPECT_EQ(::fcntl(sockets[1], F_GETFD), FD_CLOEXEC) << "programs started later would hold the report";

    reportClientStart(handover, StartReport::CannotRunHere, "no display");
    reportClientStart(handover, StartReport::Running);
    char bytes[64];
    EXPECT_EQ(::recv(sockets[0], bytes, sizeof(bytes), MSG_WAITALL), 11);
    EXPECT_EQ(std::string(bytes, 11), "Eno display") << "one report, then the end";
    ::close(sockets[0]);
}

// Whatever else the variable names leaves the command line as it came.
TEST_F(ClientHandoverTest, AnythingButAWholeHandOverIsIgnored)
{
    const std::vector<std::string> commandLine {"zorv-client", "--connect"};
    TempDir dir;
    writeWholeFile(dir.file("file"), std::string("--token\0x\0", 10));
    int file = ::open(dir.file("file").c_str(), O_RDONLY);
    int unfinished = pipeHolding(std::string("--token\0x", 9));
    const std::string values[] = {"0,1", "garbage", "-5,7", std::to_string(file) + "," + std::to_string(file),
                                  std::to_string(unfinished) + ",999", "999,999"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ::setenv(kHandoverVariable, value.c_str(), 1);
        EXPECT_EQ(take(commandLine), commandLine);
    }
    ::close(file);
}

// A list whose writer never closes its end (another program holding a copy
// of it, or one that means to hold the start) is waited for only so long;
// the command line is used, and the log will say why.
TEST_F(ClientHandoverTest, ListWhoseWriterStaysOpenIsGivenUpAfterTheLimit)
{
    const std::vector<std::string> commandLine {"zorv-client", "--updated"};
    for (const std::string& written : {std::string(), std::string("--token\0secret\0", 15)}) {
        SCOPED_TRACE(written.size());
        int arguments[2], sockets[2];
        ASSERT_EQ(::pipe(arguments), 0);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
        ASSERT_EQ(::write(arguments[1], written.data(), written.size()), static_cast<ssize_t>(written.size()));
        ::setenv(kHandoverVariable, (std::to_string(arguments[0]) + "," + std::to_string(sockets[1])).c_str(), 1);
        std::vector<std::string> storage = commandLine;
        std::vector<char*> argv {storage[0].data(), storage[1].data()};

        auto started = std::chrono::steady_clock::now();
        ClientHandover handover = takeClientHandover(2, argv.data(), std::chrono::milliseconds(200));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "held by the writer";
        EXPECT_FALSE(handover.handedOver);
        EXPECT_EQ(handover.arguments, commandLine);
        EXPECT_EQ(handover.problem, "WARNING: The arguments handed over by the updating client did not end within "
                                    "200 ms; starting without them.");
        ::close(arguments[1]);
        ::close(sockets[0]);
    }
}

// The whole way: a started program gets the arguments, its command line
// shows only what was meant to be seen, and its report is heard.
TEST_F(ClientHandoverTest, StartedProgramGetsTheArgumentsAndReports)
{
    TempDir dir;
    std::string program = dir.file("client");
    std::filesystem::copy_file(ZORV_UPDATE_RECORDER_PATH, program);
    const std::vector<std::string> arguments {"--updated", "zorv://join?ticket=one-time", "a b \"c\"", ""};
    HandedOverClient client;
    std::string error;
    ASSERT_TRUE(startClientWithHandover(program, {"--updated"}, arguments, client, error)) << error;
    EXPECT_EQ(waitForClientStart(client), ClientStart::Started);
    EXPECT_EQ(recordedArguments(dir.path()), arguments);
    EXPECT_EQ(readWholeFile(dir.file("command-line.txt")), program + "\n--updated\n");

    // What a start ends with: the word it said (written the way the client
    // writes it, by bash, which takes a descriptor above 9), else how it
    // ended. Only a signal it brought on itself, or
    // SIGKILL, is its failure; a word of an older release (1) or a newer
    // one it doesn't know still says it runs.
    const std::string word = "bash -c 'printf \"$0\" >&\"${ZORV_HANDOVER_FDS#*,}\"' \"$1\"; ";
    struct Case {
        std::string script;
        ClientStart outcome;
        std::string said; // what `word` writes
    };
    const std::string longReason(10000, 'x');
    const Case cases[] = {
        {word + "exit 0", ClientStart::Started, "R"},
        {word + "exit 0", ClientStart::EndedEarly, "C"},
        {word + "exit 1", ClientStart::CannotRunHere, "Eno display here"},
        {word + "exit 1", ClientStart::CannotRunHere, "E" + longReason},
        // A word whose writer stays open is not waited on past a second.
        {word + "exec sleep 10", ClientStart::CannotRunHere, "Ehung"},
        {word + "exit 0", ClientStart::Started, "\\001"},
        {word + "exit 0", ClientStart::Started, "Z"},
        {"exit 0", ClientStart::Failed, ""},
        {"exit 1", ClientStart::Failed, ""},
        {"kill -KILL $$", ClientStart::Failed, ""},
        {"kill -SEGV $$", ClientStart::Failed, ""},
        {"kill -ABRT $$", ClientStart::Failed, ""},
        {"kill -TERM $$", ClientStart::EndedEarly, ""},
        {"kill -QUIT $$", ClientStart::EndedEarly, ""},
        {"kill -PIPE $$", ClientStart::EndedEarly, ""},
        {"kill -USR1 $$", ClientStart::EndedEarly, ""},
    };
    // Each script is a file of its own: the recorder may still be running
    // from the first one, which can't be written then.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " " + c.said.substr(0, 20));
        std::string scriptPath = dir.file("script-" + std::to_string(number++));
        writeWholeFile(scriptPath, std::string("#!/bin/sh\n") + c.script + "\n");
        std::filesystem::permissions(scriptPath, std::filesystem::perms::owner_all);
        HandedOverClient script;
        ASSERT_TRUE(startClientWithHandover(scriptPath, {c.said}, arguments, script, error)) << error;
        std::string reason;
        auto waited = std::chrono::steady_clock::now();
        EXPECT_EQ(waitForClientStart(script, &reason), c.outcome);
        EXPECT_LT(std::chrono::steady_clock::now() - waited, std::chrono::seconds(8));
        EXPECT_EQ(reason, c.outcome == ClientStart::CannotRunHere ? c.said.substr(1, 4096) : "");
    }
}

}
