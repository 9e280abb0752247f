#include "web/browser_sign_in.h"

// No browser sign-in is started yet, so there is never an answer to pick up.
void pollBrowserSignIn() {}
