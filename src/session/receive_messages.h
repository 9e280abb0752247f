#pragma once

// The receive step of a frame: one read of at most 4096 bytes, then every
// complete message in the buffer is handled in order.
void receiveGameMessages();

constexpr unsigned int kReceiveChunk = 4096;
