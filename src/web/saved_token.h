#pragma once

#include "platform/file_in_folder.h"

#include <cstddef>
#include <string>

// In the runtime folder (runtimeFile).
constexpr const char* kSavedTokenFile = "auth_token.txt";
// Far more than a sealed token of any website; a larger file is no token.
constexpr size_t kMaxSavedTokenBytes = 8192;

// The remembered token; "" when there is none. A file that is not sealed is
// read as plain text whose first line is the token; a sealed file that does
// not open for this user, and anything readRegularFile refuses (a link, a
// FIFO, a file past the cap), count as no token.
std::string loadSavedToken(const FileInFolder& file);

// Seals the token for the current user and replaces the file with it in one
// step (owner-only). False, with the old file untouched and an English
// reason naming the file, when sealing or writing fails or the sealed token
// would not be read back.
bool saveToken(const FileInFolder& file, const std::string& token, std::string& error);
