#include "web/command_line.h"
#include "web/web_state.h"

#include "web_test_support.h"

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
