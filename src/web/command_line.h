#pragma once

#include <string>
#include <vector>

// The process's arguments as main received them, kept in the process's own
// memory. Taking them overwrites the secrets among them (the value after
// "--token", a "zorv://" launch link with its one-time ticket) in the
// argument strings themselves: those are the process's command line, which
// every local user can read for as long as it runs. Everything after main's
// first statement reads this copy.
class ProcessArguments {
public:
    ProcessArguments(int argc, char** argv);
    // The copy points into itself.
    ProcessArguments(const ProcessArguments&) = delete;
    ProcessArguments& operator=(const ProcessArguments&) = delete;

    // Reads `arguments` (the program name first) from here on instead of the
    // command line, which stays wiped: an updating client hands the real
    // ones over.
    void replaceWith(std::vector<std::string> arguments);

    int count() const { return static_cast<int>(strings_.size()); }
    char** values() { return pointers_.data(); } // ends with a null pointer, as argv does
    // A token stood on the command line: wiped now, but another user may
    // have read it in the moment before.
    bool tokenOnCommandLine() const { return tokenOnCommandLine_; }

private:
    void pointAtStrings();

    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
    bool tokenOnCommandLine_ = false;
};

// The line logged when ProcessArguments::tokenOnCommandLine holds.
inline constexpr const char* kTokenOnCommandLineWarning =
    "WARNING: A token was given on the command line, which every user of this machine can read; give it in "
    "ZORV_TOKEN instead.";

// The environment variable a token can come in: unlike the command line,
// only this user (and root) can read a process's environment.
inline constexpr const char* kTokenVariable = "ZORV_TOKEN";

// The token in ZORV_TOKEN, if it holds one. The variable is removed, so no
// program started later inherits it, and its bytes are wiped where the
// process's starting environment keeps them (which /proc shows for the
// process's whole life). False when it is unset or empty. Start-up keeps it
// in webState.environmentToken.
bool takeTokenFromEnvironment(std::string& token);

// What a client started in this one's place gets in its environment, beside
// this process's: the environment's token, where only the user and root can
// read it, as it came to this one. Empty without one.
std::vector<std::string> environmentTokenForClient();

// Options and the "zorv://" launch link, read left to right; later options
// override earlier ones. The environment's token (webState.environmentToken)
// applies after the whole command line, as "--token" given last would, but
// where no trailing option can take it for its value. True when they ask for
// the play menu (a token, or "--connect"); the caller switches the screen.
bool parseCommandLine(int argc, char** argv);

// The argument the updater starts the new client with.
inline constexpr const char* kUpdatedFlag = "--updated";

// Whether the updater started this client after swapping the install in: the
// run goes on in the logs the update wrote to.
bool startedByUpdater(int argc, char** argv);
// The same for the arguments after the program name.
bool startedByUpdater(const std::vector<std::string>& arguments);
