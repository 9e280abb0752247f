#pragma once

#include <string>

// Shows a website page in the user's default browser; nothing tells the
// caller whether one opened. Without a display, or where the desktop is not to
// be touched, the page is only logged.
void openUrlInBrowser(const std::string& url);

// Whether a browser can be started at all in this session.
bool browserAvailable();
