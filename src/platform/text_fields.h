#pragma once

#include <cstddef>
#include <string>

// Fixed-size text fields of the game protocol (and the session's character
// buffers): read up to the first zero byte or the field's end; written cut to
// size - 1 bytes and zero-filled.
std::string stringFromField(const char* field, size_t size);
void writeTextField(char* field, size_t size, const std::string& text);
