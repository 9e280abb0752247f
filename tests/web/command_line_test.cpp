#include "web/command_line.h"
#include "web/web_state.h"

#include "support/scoped_environment.h"
#include "web_test_support.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    void reset()
    {
        resetSessionValues();
        playMenu = false;
    }

    // Remembers a request for the play menu, as start-up's screen switch does.
    void parse(std::vector<std::string> args)
    {
        args.insert(args.begin(), "zorv-client");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        if (parseCommandLine(static_cast<int>(argv.size()), argv.data()))
            playMenu = true;
    }

    bool playMenu = false;
};

}

TEST_F(CommandLineTest, OptionsSetTheSessionValues)
{
    parse({"--server", "10.0.0.5", "--port", "4000", "--web", "http://localhost:8080", "--game", "12", "--connect"});
    EXPECT_STREQ(webState.serverHost, "10.0.0.5");
    EXPECT_EQ(webState.serverPort, 4000);
    EXPECT_STREQ(webState.webBase, "http://localhost:8080");
    EXPECT_EQ(webState.gameId, 12);
    EXPECT_TRUE(webState.autoConnect);
    EXPECT_TRUE(playMenu);
}

TEST_F(CommandLineTest, RejectedValuesAreStillConsumed)
{
    struct Case {
        std::vector<std::string> args;
        int port;
        int game;
        bool connect;
    };
    const Case cases[] = {
        {{"--port", "70000"}, 7777, 0, false},
        {{"--port", "abc"}, 7777, 0, false},
        {{"--port", "0", "--connect"}, 7777, 0, true},
        {{"--game", "-5"}, 7777, 0, false},
        {{"--port", "--connect"}, 7777, 0, false}, // "--connect" is the port's value
        {{"--port", "9", "--port", "10"}, 10, 0, false},
    };
    for (const Case& c : cases) {
        reset();
        parse(c.args);
        EXPECT_EQ(webState.serverPort, c.port) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(webState.gameId, c.game);
        EXPECT_EQ(webState.autoConnect, c.connect);
    }
}

TEST_F(CommandLineTest, TokenAndLaunchLinks)
{
    parse({"--token"});
    EXPECT_STREQ(webState.authToken, "");
    EXPECT_FALSE(playMenu);

    parse({"--token", std::string(300, 't')});
    EXPECT_EQ(std::string(webState.authToken), std::string(255, 't'));
    EXPECT_TRUE(playMenu);

    parse({"zorv://", "zorv://launch?ticket=2", "zorv:/", "--server", std::string(40, '1')});
    EXPECT_EQ(webState.launchLink, "zorv://launch?ticket=2");
    EXPECT_EQ(std::string(webState.serverHost).size(), 31u);
}

// The argument strings are the process's command line, which every local
// user can read: the token and the launch link are wiped there at once,
// while the process's own copy keeps every argument whole.
TEST_F(CommandLineTest, SecretsAreWipedFromTheArgumentStringsAndKeptInTheCopy)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<bool> wiped;
        bool tokenSeen;
    };
    const Case cases[] = {
        {{"--token", "T0k3n", "--server", "10.0.0.1"}, {false, true, false, false}, true},
        {{"--connect", "zorv://join?ticket=TICKET&web=https://w"}, {false, true}, false},
        // Wiped also where the parse takes them as another option's value.
        {{"--web", "--token", "x", "--server", "zorv://a"}, {false, false, true, false, true}, true},
        {{"--token"}, {false}, false},
        {{"--port", "7777", "--game", "5"}, {false, false, false, false}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.args;
        storage.insert(storage.begin(), "zorv-client");
        std::vector<char*> argv;
        for (std::string& arg : storage)
            argv.push_back(arg.data());
        ProcessArguments kept(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(kept.count(), static_cast<int>(argv.size()));
        EXPECT_EQ(kept.tokenOnCommandLine(), c.tokenSeen) << c.args[0];
        EXPECT_EQ(kept.values()[kept.count()], nullptr);
        for (size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(std::string(kept.values()[i + 1]), c.args[i]);
            // Every byte of a wiped argument is zero; the length stays.
            std::string after = storage[i + 1];
            EXPECT_EQ(after.size(), c.args[i].size());
            EXPECT_EQ(after == std::string(c.args[i].size(), '\0'), c.wiped[i] && !c.args[i].empty()) << c.args[i];
        }
    }
    // The copy parses like the original would have.
    std::vector<std::string> storage = {"zorv-client", "--token", "T0k3n"};
    std::vector<char*> argv = {storage[0].data(), storage[1].data(), storage[2].data()};
    ProcessArguments kept(3, argv.data());
    EXPECT_TRUE(parseCommandLine(kept.count(), kept.values()));
    EXPECT_STREQ(webState.authToken, "T0k3n");
}

// Arguments handed over by an updating client replace the copy, and a token
// from the environment outranks theirs; the command line stays wiped
// throughout.
TEST_F(CommandLineTest, HandedOverArgumentsReplaceTheCopyAndTheEnvironmentsTokenWins)
{
    std::vector<std::string> storage = {"zorv-client", "--updated", "--token", "own"};
    std::vector<char*> argv = {storage[0].data(), storage[1].data(), storage[2].data(), storage[3].data()};
    ProcessArguments kept(4, argv.data());
    kept.replaceWith({"zorv-client", "--updated", "--token", "handed", "--connect"});
    webState.environmentToken = "from-environment";
    EXPECT_EQ(storage[3], std::string(3, '\0'));
    ASSERT_EQ(kept.count(), 5);
    EXPECT_EQ(kept.values()[5], nullptr);
    EXPECT_TRUE(parseCommandLine(kept.count(), kept.values()));
    EXPECT_STREQ(webState.authToken, "from-environment");
    EXPECT_TRUE(webState.autoConnect);
    EXPECT_TRUE(startedByUpdater(kept.count(), kept.values()));
}

// The environment's token is applied after the whole command line: a
// command line ending in an option that wants a value leaves that option
// without one (ignored, as a trailing option is), and the token is the
// environment's, never the word "--token" or the option's.
TEST_F(CommandLineTest, EnvironmentsTokenOutlivesATrailingOption)
{
    const char* const valueOptions[] = {"--server", "--port", "--token", "--web", "--game"};
    for (const char* option : valueOptions) {
        SCOPED_TRACE(option);
        reset();
        webState.environmentToken = "env-T0k3n";
        parse({"--token", "from-command-line", option});
        EXPECT_STREQ(webState.authToken, "env-T0k3n");
        EXPECT_TRUE(playMenu);
        EXPECT_STREQ(webState.serverHost, kDefaultServerHost);
        EXPECT_EQ(webState.serverPort, kDefaultServerPort);
        EXPECT_STREQ(webState.webBase, kDefaultWebBase);
        EXPECT_EQ(webState.gameId, 0);
    }

    // Without a token in the environment the command line's stands, and the
    // environment gives a client started in this one's place nothing.
    reset();
    parse({"--token", "from-command-line", "--server"});
    EXPECT_STREQ(webState.authToken, "from-command-line");
    EXPECT_TRUE(environmentTokenForClient().empty());
    webState.environmentToken = "env-T0k3n";
    EXPECT_EQ(environmentTokenForClient(), std::vector<std::string> {"ZORV_TOKEN=env-T0k3n"});
}

// ZORV_TOKEN is taken once: the variable leaves the environment (no program
// started later inherits it) and its bytes are wiped where they were.
TEST_F(CommandLineTest, TokenFromTheEnvironmentIsTakenOnceAndWiped)
{
    struct Case {
        const char* value;
        bool taken;
    };
    const Case cases[] = {{"env-T0k3n", true}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScopedVariable variable(kTokenVariable, c.value);
        char* bytes = std::getenv(kTokenVariable);
        std::string token = "unchanged";
        EXPECT_EQ(takeTokenFromEnvironment(token), c.taken);
        EXPECT_EQ(token, c.taken ? c.value : "unchanged");
        EXPECT_EQ(std::getenv(kTokenVariable), nullptr);
        if (bytes && c.value) {
            EXPECT_EQ(std::string(bytes, std::strlen(c.value)), std::string(std::strlen(c.value), '\0'));
        }
        EXPECT_FALSE(takeTokenFromEnvironment(token));
    }
}
