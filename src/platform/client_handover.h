#pragma once

#include "platform/owned_descriptor.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// An updating client starts the next one with nothing on its command line
// but what it chooses to show there (anyone on the machine can read a
// command line): the real arguments, launch links with their one-time
// tickets and tokens among them, go over a pipe that only the two processes
// hold. A second pipe carries the new client's word on how its start went.
// The environment names the two descriptors.
constexpr const char* kHandoverVariable = "ZORV_HANDOVER_FDS";
// The starting client writes the whole list before the new one runs, so its
// end is there at once; a pipe whose writer stays open must not hold the
// start longer than this.
constexpr std::chrono::milliseconds kHandoverReadLimit {1000};

// The started client's side.
struct ClientHandover {
    // The whole argument list to use, the program name first: the handed-
    // over arguments when there were any, else the command line as it came.
    std::vector<std::string> arguments;
    // The arguments came over the pipe; otherwise the process's own argv
    // (whose bytes are what others see) holds them.
    bool handedOver = false;
    // Where to say "started"; -1 when nobody waits for it.
    OwnedDescriptor startedPipe;
    // Why a hand-over the environment named was not taken, for the log once
    // it is open; empty when there was none or it was taken.
    std::string problem;
};

// Reads what the starting client handed over, at most once, before anything
// else runs: the variable is removed and the descriptors are kept from
// every program this process starts later. A list that has not ended within
// `limit` is not taken.
ClientHandover takeClientHandover(int argc, char** argv,
                                  std::chrono::milliseconds limit = kHandoverReadLimit);
// How the started client's start went, in the one word it sends.
enum class StartReport {
    Running,       // it reached its frame loop
    Closed,        // a close request ended it before that
    CannotRunHere, // it can't open its window where it runs (no display, no OpenGL), with the reason
};
// Tells the starting client how this one's start went (`reason` only for
// CannotRunHere); later calls do nothing. False when no client waits to
// hear it, or none took the word.
bool reportClientStart(ClientHandover& handover, StartReport report, const std::string& reason = {});

// The starting client's side: a running child and the pipe its report comes
// through.
struct HandedOverClient {
    pid_t pid = -1;
    OwnedDescriptor startedPipe;
};
// Starts `program` with `commandLine` (the arguments after the program name)
// and hands `arguments` (the same, as the client should see them) over. It
// gets this process's environment and `addedEnvironment` ("NAME=value"
// entries, each in place of a variable of that name). False, with an English
// reason, when nothing was started.
bool startClientWithHandover(const std::string& program, const std::vector<std::string>& commandLine,
                             const std::vector<std::string>& arguments, HandedOverClient& client,
                             std::string& error, const std::vector<std::string>& addedEnvironment = {});

enum class ClientStart {
    Started,       // it reported that its frame loop runs
    Failed,        // it ended before that without a word: whatever its exit code, 0 too, or by a signal of its own doing
    EndedEarly,    // it said a close request ended it, or a signal sent from outside did
    CannotRunHere, // it said it can't run where it was started, and why
    Abandoned,     // a close request came first; it runs on unwatched
};
// Waits until the started client reports, ends, or this process is asked to
// close; `reason` gets the reason a CannotRunHere came with. A child still
// running afterwards is reaped in the background.
ClientStart waitForClientStart(HandedOverClient& client, std::string* reason = nullptr);
// Whether a program ended by `signal` ended by its own doing (a crash, a
// limit it ran into, SIGKILL) rather than by a signal sent from outside.
bool isOwnFailureSignal(int signal);
// Lets the started client run on without waiting for its report.
void leaveClientRunning(HandedOverClient& client);
