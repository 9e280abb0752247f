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
// hold. A second pipe carries the new client's word that it has started.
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
// Tells the starting client that this one runs; later calls do nothing.
void reportClientStarted(ClientHandover& handover);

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
    Started,   // it reported that it runs
    Failed,    // it ended before that, with a failure or by a signal other than a close request
    EndedEarly, // it ended before that, with exit code 0 or by a close request (closed while starting)
    Abandoned, // a close request came first; it runs on unwatched
};
// Waits until the started client reports, ends, or this process is asked to
// close. A child still running afterwards is reaped in the background.
ClientStart waitForClientStart(HandedOverClient& client);
// Lets the started client run on without waiting for its report.
void leaveClientRunning(HandedOverClient& client);
