#include "platform/close_request.h"

#include <atomic>
#include <algorithm>
#include <csignal>
#include <iterator>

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
    // fail. The flag is therefore the only thing a request changes, and the
    // client's own waits never block unbounded: its reads of files others
    // could plant do not wait (readRegularFile), and every wait it makes
    // (sockets, the single-instance lock, the updater) looks at the flag at
    // least every few hundred milliseconds.
    action.sa_flags = SA_RESTART;
    for (int signal : kCloseSignals) {
        // Whoever started the client ignoring Ctrl+C, Ctrl+\ or the
        // terminal's end (nohup, a script's background job) wants it to
        // outlive them; the signal stays ignored, here and in the clients it
        // starts.
        struct sigaction before {};
        if (signal != SIGTERM && sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool isCloseSignal(int signal)
{
    return std::find(std::begin(kCloseSignals), std::end(kCloseSignals), signal) != std::end(kCloseSignals);
}

bool closeRequested() { return closeFlag.load(); }
void requestClose() { closeFlag.store(true); }
void clearCloseRequest() { closeFlag.store(false); }
