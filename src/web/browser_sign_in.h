#pragma once

// Picks up the browser sign-in's answer while it is pending.
void pollBrowserSignIn();
