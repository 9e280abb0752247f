/*
 * Reads the process's arguments into webState and keeps secrets off the command line other users
 * can see. ProcessArguments copies argv, then blanks token values and launch links in the original
 * strings. parseCommandLine walks the arguments left to right, matching each against a table of
 * value options that each set one webState field. The environment token, taken and wiped earlier
 * by takeTokenFromEnvironment, is applied last.
 */
#include "web/command_line.h"

#include "web/web_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr const char* kLinkScheme = "zorv://";
constexpr const char* kTokenOption = "--token";

void setPort(const char* value)
{
    // atoi returns 0 for text that is not a number, so "abc" or "70000" leaves the previous port
    // as it was.
    int port = std::atoi(value);
    if (port >= 1 && port <= 65535)
        webState.serverPort = port;
}

void setGame(const char* value)
{
    int id = std::atoi(value);
    // A non-positive or unreadable id resets gameId to 0 rather than keeping an earlier one.
    webState.gameId = id > 0 ? id : 0;
}

struct ValueOption {
    const char* name;
    void (*apply)(const char* value);
    bool opensPlayMenu;
    bool secretValue; // kept off the process's command line
};

const ValueOption kValueOptions[] = {
    {"--server", [](const char* value) { copyToBuffer(webState.serverHost, value); }, false, false},
    {"--port", setPort, false, false},
    {kTokenOption, [](const char* value) { copyToBuffer(webState.authToken, value); }, true, true},
    {"--web", [](const char* value) { copyToBuffer(webState.webBase, value); }, false, false},
    {"--game", setGame, false, false},
};

bool isLaunchLink(const char* argument)
{
    return std::strncmp(argument, kLinkScheme, std::strlen(kLinkScheme)) == 0;
}

bool takesSecretValue(const std::string& argument)
{
    for (const ValueOption& option : kValueOptions)
        if (option.secretValue && argument == option.name)
            return true;
    return false;
}

}

ProcessArguments::ProcessArguments(int argc, char** argv)
{
    strings_.assign(argv, argv + argc);
    pointAtStrings();

    // Wiped wherever they stand, also where the parse will take them as
    // another option's value: the copy above keeps them whole.
    for (int i = 1; i < argc; ++i) {
        // Starting from i > 1 skips the program name: for {"zorv", "--token", "abc"}, at i = 2 the
        // previous argument is "--token", so "abc" is wiped and the flag is set.
        bool tokenValue = i > 1 && takesSecretValue(strings_[i - 1]);
        tokenOnCommandLine_ = tokenOnCommandLine_ || tokenValue;
        // Zeroing strlen bytes keeps the terminator, so the argument becomes an empty string in
        // place.
        if (tokenValue || isLaunchLink(strings_[i].c_str()))
            std::memset(argv[i], 0, std::strlen(argv[i]));
    }
}

void ProcessArguments::replaceWith(std::vector<std::string> arguments)
{
    strings_ = std::move(arguments);
    pointAtStrings();
}

void ProcessArguments::pointAtStrings()
{
    pointers_.clear();
    // These pointers stay valid only while strings_ is unchanged, which is why replaceWith calls
    // this again.
    for (std::string& text : strings_)
        pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

bool takeTokenFromEnvironment(std::string& token)
{
    char* value = std::getenv(kTokenVariable);
    if (!value)
        return false;
    std::string found = value;
    // The bytes are wiped before unsetenv, while `found` still holds the copy.
    std::memset(value, 0, found.size());
    ::unsetenv(kTokenVariable);
    // An empty variable is still removed, but it counts as no token.
    if (found.empty())
        return false;
    token = found;
    return true;
}

std::vector<std::string> environmentTokenForClient()
{
    if (webState.environmentToken.empty())
        return {};
    return {std::string(kTokenVariable) + "=" + webState.environmentToken};
}

bool parseCommandLine(int argc, char** argv)
{
    bool opensPlayMenu = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (isLaunchLink(argument)) {
            webState.launchLink = argument;
            continue;
        }
        if (std::strcmp(argument, "--connect") == 0) {
            webState.autoConnect = true;
            opensPlayMenu = true;
            continue;
        }
        for (const ValueOption& option : kValueOptions) {
            if (std::strcmp(argument, option.name) != 0)
                continue;
            // The value is consumed even when it is rejected; a trailing
            // option without a value is ignored.
            if (i + 1 < argc) {
                // The pre-increment consumes the value, so it is never read as an option itself.
                option.apply(argv[++i]);
                opensPlayMenu = opensPlayMenu || option.opensPlayMenu;
            }
            break;
        }
    }
    // Applied after the loop, so it overrides any "--token" given on the command line.
    if (!webState.environmentToken.empty()) {
        copyToBuffer(webState.authToken, webState.environmentToken);
        opensPlayMenu = true;
    }
    return opensPlayMenu;
}

bool startedByUpdater(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kUpdatedFlag) == 0)
            return true;
    return false;
}

bool startedByUpdater(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), kUpdatedFlag) != arguments.end();
}
