#pragma once

#include <cstddef>
#include <string>

// The client's secrets: random bytes from the system's cryptographic source,
// and data sealed for the user.
//
// [SECTION] Secure random bytes
// [SECTION] Data sealed for the user

//-----------------------------------------------------------------------------
// [SECTION] Secure random bytes
//-----------------------------------------------------------------------------

// Fills `buffer` from the system's cryptographic random source; false when the
// source fails (the buffer's contents are then unspecified).
bool fillSecureRandom(unsigned char* buffer, size_t length);

//-----------------------------------------------------------------------------
// [SECTION] Data sealed for the user
//-----------------------------------------------------------------------------

// Bytes sealed so that only the current user on this machine can open them:
// AES-256-GCM under a per-user key that lives in its own owner-only file
// ("zorv/data.key" under $XDG_CONFIG_HOME, else ~/.config). Sealing creates the
// key when there is none yet; opening never does.
bool protectForUser(const std::string& plain, std::string& sealed);
// False for anything that was not sealed with this user's key, or was altered.
bool unprotectForUser(const std::string& sealed, std::string& plain);
// Starts like sealed bytes, whether or not it can be opened.
bool looksSealed(const std::string& bytes);

// Where the per-user key is kept; empty when no home folder is known.
std::string userKeyPath();
