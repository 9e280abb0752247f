#pragma once

#include <string>

// Shows `text` (at most 255 bytes) on the error line.
void showErrorLine(const std::string& text);
