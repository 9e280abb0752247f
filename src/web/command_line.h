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

    int count() const { return static_cast<int>(strings_.size()); }
    char** values() { return pointers_.data(); } // ends with a null pointer, as argv does

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Options and the "zorv://" launch link, read left to right; later options
// override earlier ones. True when they ask for the play menu ("--token" with
// a value, or "--connect"); the caller switches the screen.
bool parseCommandLine(int argc, char** argv);

// The argument the updater starts the new client with.
inline constexpr const char* kUpdatedFlag = "--updated";

// Whether the updater started this client after swapping the install in: the
// run goes on in the logs the update wrote to.
bool startedByUpdater(int argc, char** argv);
