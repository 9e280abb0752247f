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
