#pragma once

#include <string>

// In the runtime folder (runtimeFile).
constexpr const char* kSavedTokenFile = "auth_token.txt";

// The remembered token; "" when there is none. A file that is not sealed is
// read as plain text whose first line is the token; a sealed file that does
// not open for this user, and a symbolic link, count as no token.
std::string loadSavedToken(const std::string& path);

// Seals the token for the current user and replaces the file with it in one
// step (owner-only). False, with the old file untouched, when sealing or
// writing fails.
bool saveToken(const std::string& path, const std::string& token);
