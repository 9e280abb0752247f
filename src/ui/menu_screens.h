#pragma once

#include <string>

// The menu screens' actions, one per button. Submitting the password screen
// only checks its fields and marks the sign-in busy: the frame loop runs it
// (runSubmittedPasswordSignIn).
void continueSignedIn();
void startBrowserSignInFromMenu();
void openPasswordLogin();
void submitPasswordLogin();
void leavePasswordLogin();
void openGameList();
void switchAccount();

// Shows `text` (at most 255 bytes) on the error line of the sign-in, password
// and play screens.
void showErrorLine(const std::string& text);
