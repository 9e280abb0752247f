#pragma once

#include <string>

// The error line of the sign-in, password and play screens: English text,
// translated when drawn.
extern bool errorShown;
extern char errorText[256];

// Shows `text` (at most 255 bytes) on the error line.
void showErrorLine(const std::string& text);
