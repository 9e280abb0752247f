#pragma once

#include <cstddef>
#include <string>

// Fixed-size text fields of the game protocol (and the session's character
// buffers): read up to the first zero byte or the field's end, less a
// character cut short at the end of a text that fills the field (its sender
// cut it by bytes); written cut to at most size - 1 bytes, whole characters
// only (character_cut.h), and zero-filled. What a peer reads is the same
// layout either way.
std::string stringFromField(const char* field, size_t size);
void writeTextField(char* field, size_t size, const std::string& text);
