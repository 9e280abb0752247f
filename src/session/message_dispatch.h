#pragma once

#include <cstdint>

// Hands one message to its row's handler (message_table.h). A payload that
// fails its size rule is logged and dropped; client-to-server types are
// ignored.
void dispatchMessage(uint8_t type, const char* payload, uint32_t length);
