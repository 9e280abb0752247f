#pragma once

#include <string>

// A modal error box. The text always goes to standard error first; a desktop
// dialog is shown only when a display exists and we're not running under CI.
void showErrorBox(const std::string& caption, const std::string& text);
