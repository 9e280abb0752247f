#pragma once

#include <cstddef>

// Bytes asked for by one read.
constexpr size_t kReceiveChunk = 65536;
// The most one frame reads: a flood of messages can't hold a frame for long.
constexpr size_t kReceiveBudget = 256 * 1024;

// The receive step of a frame: reads until nothing more is waiting or
// `budget` bytes were read, and handles every complete message in order as
// it comes. An unreadable message ends the connection after the ones before
// it; what is left of a message waits in the buffer for a later read. While
// the scripts' queue of the server's messages is full, nothing more is
// handled or read: the messages after it wait in the buffer, and the rest
// on the connection, until a later frame finds room.
void receiveGameMessages(size_t budget = kReceiveBudget);
