#pragma once

#include <string>

// The application's side of signing in: the website calls live in web/, the
// screen, the chat greeting and the error line are set here.

// Shows `text` (at most 255 bytes) on the error line of the sign-in, password
// and play screens.
void showErrorLine(const std::string& text);

// The password screen's submit: login, one token exchange, then
// completeSignIn; a System chat line greets the user on success.
bool passwordSignIn(const std::string& user, const std::string& password, std::string& error);

// Between frames, when the password screen has submitted: the sign-in runs
// while `drawWaitingFrame` (when not null) is called about every tenth of a
// second of the website's wait, to keep the window drawn and answering; then
// the play menu opens, or the error line shows why not.
void runSubmittedPasswordSignIn(void (*drawWaitingFrame)());

// Start-up's token check, after the command line and the launch link: a token
// they gave (`tokenGiven`) is checked and remembered; otherwise a saved token
// is checked and, when the website refuses it, the user is signed out. A
// refusal becomes a System chat line.
void checkTokenAtStartup(bool tokenGiven, const std::string& savedToken);

// Each frame: when the browser has come back with a token, the website is
// asked about it on a thread of its own, so a game goes on running and
// drawing meanwhile; a later frame completes the sign-in and opens the play
// menu unless a game is running.
void pollBrowserSignIn();

// Whether a sign-in is waiting for the website (a submitted password, the
// start-up token check, the browser's token): the menu screens show it and
// take no input meanwhile.
bool signInUnderWay();
