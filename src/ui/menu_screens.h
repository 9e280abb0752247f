#pragma once

// The password screen's fields, edited in place.
extern char loginUsername[32];
extern char loginPassword[64];

// The menu screens' actions, one per button.
void continueSignedIn();
void startBrowserSignInFromMenu();
void openPasswordLogin();
void submitPasswordLogin();
void leavePasswordLogin();
void openGameList();
void switchAccount();
