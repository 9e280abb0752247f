#pragma once

#include <csignal>

// A request from outside the window to close the client: another instance
// starting from the same install or the session manager (SIGTERM), Ctrl+C in
// its terminal (SIGINT), Ctrl+\ there (SIGQUIT), its terminal closed
// (SIGHUP). The frame loop treats it exactly like the window's close button.
// The handler is one of the first things main installs: a client ended by
// one of these before it has its handler was closed, not failed. SIGINT,
// SIGQUIT and SIGHUP ignored when the process started (nohup, a script's
// background job) stay ignored.
constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};
void installCloseRequestHandler();
bool isCloseSignal(int signal);
bool closeRequested();
void requestClose();
void clearCloseRequest();
