#pragma once

// The menu screens' actions, one per button.
void continueSignedIn();
void startBrowserSignInFromMenu();
void openPasswordLogin();
void submitPasswordLogin();
void leavePasswordLogin();
void openGameList();
void switchAccount();
