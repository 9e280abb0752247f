#pragma once

#include <cstddef>

// Fills `buffer` from the system's cryptographic random source; false when the
// source fails (the buffer's contents are then unspecified).
bool fillSecureRandom(unsigned char* buffer, size_t length);
