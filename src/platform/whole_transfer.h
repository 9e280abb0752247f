#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// Calls `step(done)` until `length` bytes are through. System calls such as
// write and getrandom may return early: a call interrupted by a signal
// (EINTR) is made again and a short count goes on where it stopped. `step`
// returns what the system call returned; an error or a zero count is a
// failure.
template <typename Step>
bool transferWhole(size_t length, Step step)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
