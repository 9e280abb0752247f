#pragma once

#include <cstdint>

// Hands one validated message to its handler. Client-to-server types are
// ignored.
void dispatchMessage(uint8_t type, const char* payload, uint32_t length);
