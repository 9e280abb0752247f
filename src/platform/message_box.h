#pragma once

#include <string>

// A modal error box. The text always goes to standard error first; a desktop
// dialog is shown only when a display exists and the desktop may be touched.
void showErrorBox(const std::string& caption, const std::string& text);
