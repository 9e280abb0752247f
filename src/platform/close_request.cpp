#include "platform/close_request.h"

#include <atomic>
#include <csignal>

namespace {
std::atomic<bool> closeFlag{false};

extern "C" void onCloseSignal(int) { closeFlag.store(true); }
}

void installCloseRequestHandler()
{
    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: a close request that lands in the
    // middle of start-up (window, GL, sockets) must not make a library call
    // fail.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

bool closeRequested() { return closeFlag.load(); }
void requestClose() { closeFlag.store(true); }
void clearCloseRequest() { closeFlag.store(false); }
